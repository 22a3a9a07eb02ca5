// The listing replies as the client reads them: 301 files (the full form
// and its shorter forms of 280 bytes, names only, and 342, names and end
// of file), 302 volumes (and its 264-byte names-only form), 303 partitions,
// 304 alternate-key files, 305 alternate keys, 317 openers, 318 volume
// statistics, 326 names of an item list and 383 subvolumes; every field
// through the named reply layout shared with the server. One item per
// block. Texts are trimmed of their blank padding (the SECURITY and
// partial-key bytes too), a number that is blank or holds anything but
// digits reads -1, a flag is on when it holds "T". A date-time is its 20
// local digits (YYYYMMDDHHMMSSmmmuuu), empty when not known. A shorter form
// reads as the full one with the fields past its end blank. Ending: the
// final block, whose data is blank.
#pragma once

#include <QByteArray>
#include <QChar>
#include <QString>

#include <array>

// The name found and its pieces (volume listings stop at the volume).
struct TKavoListName {
  bool Ending = false;
  QString Name, Node, Volume, Subvol, File;
};

// 301: a file.
struct TKavoListFile : TKavoListName {
  bool Open = false;
  long long EndOfFile = -1;
  QString SqlTypeText, FileTypeText;
  long long FileCode = -1, RecordLength = -1, BlockLength = -1, KeyOffset = -1, KeyLength = -1,
            LockKeyLength = -1;
  bool QueueFile = false;
  long long PrimaryExtent = -1, SecondaryExtent = -1, MaxExtents = -1, ExtentsAllocated = -1;
  QString CreationTime, LastOpenTime, ExpirationTime, Owner;
  bool Safeguard = false, Progid = false, ClearOnPurge = false;
  QString Security;
  bool Licensed = false, OddUnstructured = false, Audited = false, AuditCompress = false, DataCompress = false,
       IndexCompress = false, RefreshEof = false, VerifyWrites = false, SerialWrites = false, CrashOpen = false,
       RollforwardNeeded = false, Broken = false, Corrupt = false, SecondaryPartition = false;
  long long IndexLevels = -1;
  bool SqlProgram = false, SqlValid = false;
  QString ModificationTime;
  long long FileFormat = -1;
  bool Buffered = false;
  long long PercentFull = -1, MaxFileSize = -1, Partitions = -1, PartitionKeyLength = -1, AlternateKeys = -1;
  bool SqlUnreclaimed = false, SqlIncompleteDdl = false, OssFile = false;
  QString SqlCatalog;
  long long OssGroup = -1;
  QString OssPermissions;
  long long OssLinks = -1;
  bool SecurityOss = false, SecuritySafeguard = false, SecurityGuardian = false;
  QString FileCodeText, OssPath, PhysicalFile;
  long long PagesAllocated = -1, ExtentsReleasable = -1, SqlType = -1;
};
TKavoListFile KavoDecode301(const QByteArray& reply);

// 302: a volume; without information only its name and pieces.
struct TKavoListVolume : TKavoListName {
  bool Demountable = false, Audited = false;
  long long CapacityMb = -1, FreeMb = -1, PercentFull = -1, Fragments = -1, LargestFragmentMb = -1;
  QString PrimaryProduct, MirrorProduct;
  long long PrimaryCapacityMb = -1, MirrorCapacityMb = -1, Ldev = -1;
  QChar DiskType;  // '1' magnetic, '2' virtual, '3' optical
  QString DiskTypeText;
  long long ActualCapacityMb = -1;
};
TKavoListVolume KavoDecode302(const QByteArray& reply);

// 303: a partition of a file.
struct TKavoListPartition : TKavoListName {
  long long Partition = -1;
  QString PartialKey;
};
TKavoListPartition KavoDecode303(const QByteArray& reply);

// 304: an alternate-key file of a file.
struct TKavoListAltKeyFile : TKavoListName {
  long long Entry = -1;
};
TKavoListAltKeyFile KavoDecode304(const QByteArray& reply);

// 305: an alternate key of a file.
struct TKavoListAltKey {
  bool Ending = false;
  long long KeySpecifier = -1, KeyLength = -1, KeyOffset = -1, KeyFile = -1, NullValue = -1;
  bool NullDefined = false, Unique = false, NoAutoUpdate = false, InsertionOrder = false;
};
TKavoListAltKey KavoDecode305(const QByteArray& reply);

// 317: one opener of a file (a host process has no process name and no
// backup).
struct TKavoListOpener : TKavoListName {
  QString PrimaryProcess;
  long long PrimaryCpu = -1, PrimaryPin = -1;
  QString BackupProcess;
  long long BackupCpu = -1, BackupPin = -1;
  QString Access, Exclusion;
  long long SyncDepth = -1;
  QString AccessId, Program, HomeTerminal;
};
TKavoListOpener KavoDecode317(const QByteArray& reply);

// 318: one section of a volume's cache statistics (512-, 1024-, 2048- and
// 4096-byte blocks); a section the volume has no figures for reads blank.
struct TKavoCacheSection {
  long long BlockSize = -1, BlocksRequested = -1, BlocksAllocated = -1, BlocksInUse = -1;
  long long PctDirty = -1, PctReads = -1, PctHits = -1, PctMisses = -1, PctWrites = -1, PctWriteDirty = -1,
            PctWriteClean = -1, PctWriteMisses = -1;
  long long CacheCalls = -1, CacheFaults = -1, AuditForces = -1;
};
struct TKavoListVolumeStats {
  bool Ending = false;
  QString VolumeName, StatsTime, ResetTime, Elapsed;
  long long TotalCacheKb = -1;
  QString WritesPerCp;  // as written: zero-padded with two decimals, blank when not known
  std::array<TKavoCacheSection, 4> Sections;
};
TKavoListVolumeStats KavoDecode318(const QByteArray& reply);

// 326: one name of an item list; the selector echoed. Ending: no name.
struct TKavoListItemName {
  bool Ending = false;
  QChar Selector;
  QString ProcessName;
};
TKavoListItemName KavoDecode326(const QByteArray& reply);

// 383: a subvolume with its sums (temporary files: the volume with ".#*"
// and no subvolume piece).
struct TKavoListSubvol {
  bool Ending = false;
  QString Name, Node, Volume, Subvol;
  long long TotalEof = -1, FileCount = -1;
  bool AnyOpen = false;
  long long OpenCount = -1;
};
TKavoListSubvol KavoDecode383(const QByteArray& reply);
