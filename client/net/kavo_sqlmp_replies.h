// The SQL/MP catalog browsing replies (308 to 316) as the client reads them:
// one catalog row per block, every field through the named reply layout
// shared with the server. Text fields are trimmed of their blank padding; a
// numeric field that is blank or holds anything but digits reads -1; a
// one-character field is its character (a blank when the column was not
// set); a date-time is its 20 local digits (YYYYMMDDHHMMSSmmmuuu), empty
// when unknown. Ending: the empty final block (no row).
#pragma once

#include <QByteArray>
#include <QChar>
#include <QString>

#include <array>

// 308: a catalog and the SQL/MP error met reading its VERSIONS table.
struct TKavoSqlmpCatalog {
  bool Ending = false;
  QString Catalog, Subsystem;
  long long Version = -1;
  QString UpgradeTime;
  QChar CatalogClass;
  QString VersionsError;  // "Error SQL/MP (...)", empty when VERSIONS was read
};
TKavoSqlmpCatalog KavoDecode308(const QByteArray& reply);

// 309: a table.
struct TKavoSqlmpTable {
  bool Ending = false;
  QString Catalog, TableName, TableType;
  long long TableCode = -1, ColumnCount = -1;
  QString Owner;  // group,user
  QString CreateTime, RedefTime, SecurityVector;
  QChar SecurityMode;
  long long ObjectVersion = -1;
  QString SimilarityCheck;
};
TKavoSqlmpTable KavoDecode309(const QByteArray& reply);

// 310: a base table.
struct TKavoSqlmpBaseTable {
  bool Ending = false;
  QString Catalog, TableName;
  QChar Constraints, AllIndexesHere;
  QString FileName, StatisticsTime;
  long long RowCount = -1, RowSize = -1;
  QChar ValidDef, ValidData;
};
TKavoSqlmpBaseTable KavoDecode310(const QByteArray& reply);

// 311: a file; the "now" figures come from the file's label and read -1
// when the node has no such file.
struct TKavoSqlmpFile {
  bool Ending = false;
  QString Catalog, FileName;
  QChar FileType;
  long long BlockSize = -1, PrimaryExtent = -1, SecondaryExtent = -1, MaxExtents = -1, LockLength = -1;
  // Partitioned, audited, data compressed, index compressed, clear on purge,
  // serial writes, verified writes, buffered.
  std::array<QChar, 8> Flags;
  QString NoPurgeUntil;
  long long CatalogEof = -1, NonemptyBlocks = -1, RecordSize = -1;
  QChar AuditCompress;
  QString PartitionArray;
  QChar DcompressType;
  long long PrimaryExtent32 = -1, SecondaryExtent32 = -1, Eof64 = -1, FileFormat = -1;
  long long ExtentsNow = -1, EofNow = -1, PercentFullNow = -1, MaxSizeNow = -1, IndexLevelsNow = -1;
};
TKavoSqlmpFile KavoDecode311(const QByteArray& reply);

// 312: a partition.
struct TKavoSqlmpPartition {
  bool Ending = false;
  QString Catalog, FileName;
  QChar PrimaryPartition;
  QString PartitionName, PartitionCatalog, FirstKey;
};
TKavoSqlmpPartition KavoDecode312(const QByteArray& reply);

// 313: an index; IndexLevelsNow from the index file's label.
struct TKavoSqlmpIndex {
  bool Ending = false;
  QString Catalog, TableName, IndexName;
  long long TableCode = -1, ColumnCount = -1;
  QString CreateTime;
  long long KeyTag = -1;
  QChar UniqueValue, ValidDef, ValidData;
  long long IndexLevels = -1, RowSize = -1;
  QString FileName, SecurityVector;
  QChar SecurityMode;
  long long ObjectVersion = -1, IndexLevelsNow = -1;
};
TKavoSqlmpIndex KavoDecode313(const QByteArray& reply);

// 314: the node's SQL/MP version.
struct TKavoSqlmpVersion {
  bool Ending = false;
  long long Version = -1;
};
TKavoSqlmpVersion KavoDecode314(const QByteArray& reply);

// 315: a program.
struct TKavoSqlmpProgram {
  bool Ending = false;
  QString Catalog, ProgramName, Owner, CreateTime, SecurityVector, RecompileTime;
  QChar AutoCompile, Valid, Progid, ClearOnPurge, SecurityMode;
  long long FormatVersion = -1, CatalogVersion = -1;
  QChar Force, SimilarityInfo;
  QString RecompileMode, CheckMode;
  QChar RegisterOnly, OssFile;
};
TKavoSqlmpProgram KavoDecode315(const QByteArray& reply);

// 316: a usage.
struct TKavoSqlmpUsage {
  bool Ending = false;
  QString Catalog, UsedName, UsedType, Relationship, UsingName, UsingType, UsedCatalog, UsingCatalog;
};
TKavoSqlmpUsage KavoDecode316(const QByteArray& reply);
