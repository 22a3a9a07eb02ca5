// The listing replies as the client reads them.
#include "client/net/kavo_list_replies.h"

#include "client/net/kavo_reply_fields.h"
#include "server/wire/layouts/wire_layouts.h"

using namespace kavo::reply;

namespace {

// A repeated numeric field's entry i.
long long NumAt(const QByteArray& r, const WIRE_FIELD& f, int i) { return kavo::NumFieldOr(r, f.at(i), f.width, -1); }

// The name at 201 and its pieces; every listing layout places them alike
// (301's fields stand for all), volume and partition listings stop at the
// volume piece.
void Pieces(const QByteArray& r, TKavoListName& n, bool with_lower) {
  // The offsets come from L301 whichever layout the caller cut r with, so a layout that placed its
  // name or pieces elsewhere would still compile and would decode wrong bytes here.
  n.Name = Txt(r, L301::NAME);
  n.Node = Txt(r, L301::NODE);
  n.Volume = Txt(r, L301::VOLUME);
  // Subvol and File keep their empty defaults for the callers that pass false, 302 and 303.
  if (!with_lower) return;
  n.Subvol = Txt(r, L301::SUBVOL);
  n.File = Txt(r, L301::FILE);
}

}  // namespace

// Reads go through r, the record that Record makes from the reply, and not through the reply
// itself. That is how the shorter forms share this decoder: the 342-byte form yields names and
// EndOfFile, while FileCode stays -1 and the flags stay false.
TKavoListFile KavoDecode301(const QByteArray& reply) {
  using namespace L301;
  TKavoListFile f;
  // The address of Ending goes to Record, so the ending mark is part of the result. Callers must
  // test it before using the other fields, because a blank block decodes to ordinary-looking empty
  // texts, -1 and false.
  const QByteArray r = Record(reply, LAYOUT, &f.Ending);
  Pieces(r, f, true);
  // A flag has no third state: false means either "not on" or "left blank". In a names-only reply
  // it does not prove that the file is closed.
  f.Open = Flag(r, OPEN);
  f.EndOfFile = Num(r, END_OF_FILE);
  // The text is taken as sent. The number in SqlType is read from a field of its own further down,
  // and nothing here checks that the two agree.
  f.SqlTypeText = Txt(r, SQL_TYPE_TEXT);
  f.FileTypeText = Txt(r, FILE_TYPE_TEXT);
  f.FileCode = Num(r, FILE_CODE);
  f.RecordLength = Num(r, RECORD_LENGTH);
  f.BlockLength = Num(r, BLOCK_LENGTH);
  f.KeyOffset = Num(r, KEY_OFFSET);
  f.KeyLength = Num(r, KEY_LENGTH);
  f.LockKeyLength = Num(r, LOCK_KEY_LENGTH);
  f.QueueFile = Flag(r, QUEUE_FILE);
  f.PrimaryExtent = Num(r, PRIMARY_EXTENT);
  f.SecondaryExtent = Num(r, SECONDARY_EXTENT);
  f.MaxExtents = Num(r, MAX_EXTENTS);
  f.ExtentsAllocated = Num(r, EXTENTS_ALLOCATED);
  // Times stay strings. Their digits run from year down to microseconds at fixed width, so two
  // known times can be compared as text without parsing; an empty one sorts first.
  f.CreationTime = Txt(r, CREATION_TIME);
  f.LastOpenTime = Txt(r, LAST_OPEN_TIME);
  f.ExpirationTime = Txt(r, EXPIRATION_TIME);
  f.Owner = Txt(r, OWNER);
  f.Safeguard = Flag(r, SAFEGUARD);
  f.Progid = Flag(r, PROGID);
  f.ClearOnPurge = Flag(r, CLEAR_ON_PURGE);
  f.Security = Txt(r, SECURITY);
  f.Licensed = Flag(r, LICENSED);
  f.OddUnstructured = Flag(r, ODD_UNSTRUCTURED);
  f.Audited = Flag(r, AUDITED);
  f.AuditCompress = Flag(r, AUDIT_COMPRESS);
  f.DataCompress = Flag(r, DATA_COMPRESS);
  f.IndexCompress = Flag(r, INDEX_COMPRESS);
  f.RefreshEof = Flag(r, REFRESH_EOF);
  f.VerifyWrites = Flag(r, VERIFY_WRITES);
  f.SerialWrites = Flag(r, SERIAL_WRITES);
  f.CrashOpen = Flag(r, CRASH_OPEN);
  f.RollforwardNeeded = Flag(r, ROLLFORWARD_NEEDED);
  f.Broken = Flag(r, BROKEN);
  f.Corrupt = Flag(r, CORRUPT);
  f.SecondaryPartition = Flag(r, SECONDARY_PARTITION);
  f.IndexLevels = Num(r, INDEX_LEVELS);
  f.SqlProgram = Flag(r, SQL_PROGRAM);
  f.SqlValid = Flag(r, SQL_VALID);
  f.ModificationTime = Txt(r, MODIFICATION_TIME);
  f.FileFormat = Num(r, FILE_FORMAT);
  f.Buffered = Flag(r, BUFFERED);
  f.PercentFull = Num(r, PERCENT_FULL);
  f.MaxFileSize = Num(r, MAX_FILE_SIZE);
  f.Partitions = Num(r, PARTITIONS);
  f.PartitionKeyLength = Num(r, PARTITION_KEY_LENGTH);
  f.AlternateKeys = Num(r, ALTERNATE_KEYS);
  f.SqlUnreclaimed = Flag(r, SQL_UNRECLAIMED);
  f.SqlIncompleteDdl = Flag(r, SQL_INCOMPLETE_DDL);
  f.OssFile = Flag(r, OSS_FILE);
  f.SqlCatalog = Txt(r, SQL_CATALOG);
  f.OssGroup = Num(r, OSS_GROUP);
  f.OssPermissions = Txt(r, OSS_PERMISSIONS);
  f.OssLinks = Num(r, OSS_LINKS);
  f.SecurityOss = Flag(r, SECURITY_OSS);
  f.SecuritySafeguard = Flag(r, SECURITY_SAFEGUARD);
  f.SecurityGuardian = Flag(r, SECURITY_GUARDIAN);
  f.FileCodeText = Txt(r, FILE_CODE_TEXT);
  f.OssPath = Txt(r, OSS_PATH);
  f.PhysicalFile = Txt(r, PHYSICAL_FILE);
  f.PagesAllocated = Num(r, PAGES_ALLOCATED);
  f.ExtentsReleasable = Num(r, EXTENTS_RELEASABLE);
  f.SqlType = Num(r, SQL_TYPE);
  return f;
}

TKavoListVolume KavoDecode302(const QByteArray& reply) {
  using namespace L302;
  TKavoListVolume v;
  const QByteArray r = Record(reply, LAYOUT, &v.Ending);
  Pieces(r, v, false);
  v.Demountable = Flag(r, DEMOUNTABLE);
  v.Audited = Flag(r, AUDITED);
  // An unknown size is -1 and not 0, so code that adds up volumes has to skip negative values: 500
  // plus an unknown one would give 499.
  v.CapacityMb = Num(r, CAPACITY_MB);
  v.FreeMb = Num(r, FREE_MB);
  v.PercentFull = Num(r, PERCENT_FULL);
  v.Fragments = Num(r, FRAGMENTS);
  v.LargestFragmentMb = Num(r, LARGEST_FRAGMENT_MB);
  v.PrimaryProduct = Txt(r, PRIMARY_PRODUCT);
  v.MirrorProduct = Txt(r, MIRROR_PRODUCT);
  v.PrimaryCapacityMb = Num(r, PRIMARY_CAPACITY_MB);
  v.MirrorCapacityMb = Num(r, MIRROR_CAPACITY_MB);
  v.Ldev = Num(r, LDEV);
  v.DiskType = Char(r, DISK_TYPE);
  v.DiskTypeText = Txt(r, DISK_TYPE_TEXT);
  v.ActualCapacityMb = Num(r, ACTUAL_CAPACITY_MB);
  return v;
}

TKavoListPartition KavoDecode303(const QByteArray& reply) {
  using namespace L303;
  TKavoListPartition p;
  const QByteArray r = Record(reply, LAYOUT, &p.Ending);
  Pieces(r, p, false);
  p.Partition = Num(r, PARTITION);
  // The trimming of blank padding also takes blanks that belong to the key itself, so a key ending
  // in blanks comes back shorter than it was sent.
  p.PartialKey = Txt(r, PARTIAL_KEY);
  return p;
}

TKavoListAltKeyFile KavoDecode304(const QByteArray& reply) {
  using namespace L304;
  TKavoListAltKeyFile a;
  const QByteArray r = Record(reply, LAYOUT, &a.Ending);
  Pieces(r, a, true);
  a.Entry = Num(r, ENTRY);
  return a;
}

// This reply carries no file name, so Pieces is not called and the result is no TKavoListName. The
// caller has to remember which file it asked about.
TKavoListAltKey KavoDecode305(const QByteArray& reply) {
  using namespace L305;
  TKavoListAltKey k;
  const QByteArray r = Record(reply, LAYOUT, &k.Ending);
  k.KeySpecifier = Num(r, KEY_SPECIFIER);
  k.KeyLength = Num(r, KEY_LENGTH);
  k.KeyOffset = Num(r, KEY_OFFSET);
  k.KeyFile = Num(r, KEY_FILE);
  // The number is read whether or not NullDefined is on, so look at the flag before using the
  // value.
  k.NullValue = Num(r, NULL_VALUE);
  k.NullDefined = Flag(r, NULL_DEFINED);
  k.Unique = Flag(r, UNIQUE);
  k.NoAutoUpdate = Flag(r, NO_AUTO_UPDATE);
  k.InsertionOrder = Flag(r, INSERTION_ORDER);
  return k;
}

TKavoListOpener KavoDecode317(const QByteArray& reply) {
  using namespace L317;
  TKavoListOpener o;
  const QByteArray r = Record(reply, LAYOUT, &o.Ending);
  Pieces(r, o, true);
  o.PrimaryProcess = Txt(r, PRIMARY_PROCESS);
  o.PrimaryCpu = Num(r, PRIMARY_CPU);
  o.PrimaryPin = Num(r, PRIMARY_PIN);
  o.BackupProcess = Txt(r, BACKUP_PROCESS);
  // A missing backup reads -1, which keeps it apart from CPU 0, a real processor number.
  o.BackupCpu = Num(r, BACKUP_CPU);
  o.BackupPin = Num(r, BACKUP_PIN);
  o.Access = Txt(r, ACCESS);
  o.Exclusion = Txt(r, EXCLUSION);
  o.SyncDepth = Num(r, SYNC_DEPTH);
  o.AccessId = Txt(r, ACCESS_ID);
  o.Program = Txt(r, PROGRAM);
  o.HomeTerminal = Txt(r, HOME_TERMINAL);
  return o;
}

TKavoListVolumeStats KavoDecode318(const QByteArray& reply) {
  using namespace L318;
  TKavoListVolumeStats s;
  const QByteArray r = Record(reply, LAYOUT, &s.Ending);
  s.VolumeName = Txt(r, VOLUME_NAME);
  s.StatsTime = Txt(r, STATS_TIME);
  s.ResetTime = Txt(r, RESET_TIME);
  s.Elapsed = Txt(r, ELAPSED);
  s.TotalCacheKb = Num(r, TOTAL_CACHE_KB);
  // Kept as text because Num takes digits only: a value with a decimal point would read -1.
  s.WritesPerCp = Txt(r, WRITES_PER_CP);
  // The layout's count drives the loop while Sections has a fixed size of 4 and operator[] does
  // not check its index, so the count must not exceed 4. The other repeated fields must have at
  // least as many entries as BLOCK_SIZE.
  for (int i = 0; i < BLOCK_SIZE.count; ++i) {
    TKavoCacheSection& c = s.Sections[static_cast<size_t>(i)];
    // Entry i of every repeated field describes the same section, so i = 2 gathers the third block
    // size and its figures into Sections[2].
    c.BlockSize = NumAt(r, BLOCK_SIZE, i);
    c.BlocksRequested = NumAt(r, BLOCKS_REQUESTED, i);
    c.BlocksAllocated = NumAt(r, BLOCKS_ALLOCATED, i);
    c.BlocksInUse = NumAt(r, BLOCKS_IN_USE, i);
    c.PctDirty = NumAt(r, PCT_DIRTY, i);
    c.PctReads = NumAt(r, PCT_READS, i);
    c.PctHits = NumAt(r, PCT_HITS, i);
    c.PctMisses = NumAt(r, PCT_MISSES, i);
    c.PctWrites = NumAt(r, PCT_WRITES, i);
    c.PctWriteDirty = NumAt(r, PCT_WRITE_DIRTY, i);
    c.PctWriteClean = NumAt(r, PCT_WRITE_CLEAN, i);
    c.PctWriteMisses = NumAt(r, PCT_WRITE_MISSES, i);
    c.CacheCalls = NumAt(r, CACHE_CALLS, i);
    c.CacheFaults = NumAt(r, CACHE_FAULTS, i);
    c.AuditForces = NumAt(r, AUDIT_FORCES, i);
  }
  return s;
}

TKavoListItemName KavoDecode326(const QByteArray& reply) {
  using namespace L326;
  TKavoListItemName n;
  const QByteArray r = Record(reply, LAYOUT, &n.Ending);
  n.Selector = Char(r, SELECTOR);
  n.ProcessName = Txt(r, PROCESS_NAME);
  return n;
}

TKavoListSubvol KavoDecode383(const QByteArray& reply) {
  using namespace L383;
  TKavoListSubvol v;
  const QByteArray r = Record(reply, LAYOUT, &v.Ending);
  // The name and pieces are read through L383's own fields and not through Pieces, since
  // TKavoListSubvol has no File and is not a TKavoListName.
  v.Name = Txt(r, NAME);
  v.Node = Txt(r, NODE);
  v.Volume = Txt(r, VOLUME);
  v.Subvol = Txt(r, SUBVOL);
  v.TotalEof = Num(r, TOTAL_EOF);
  v.FileCount = Num(r, FILE_COUNT);
  v.AnyOpen = Flag(r, ANY_OPEN);
  v.OpenCount = Num(r, OPEN_COUNT);
  return v;
}
