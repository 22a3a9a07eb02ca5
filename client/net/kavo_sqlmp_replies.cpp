// The SQL/MP catalog browsing replies (308 to 316) as the client reads them:
// one catalog row per block, every field through the named reply layout shared
// with the server.
#include "client/net/kavo_sqlmp_replies.h"

#include "client/net/kavo_reply_fields.h"
#include "server/wire/layouts/wire_layouts.h"

using namespace kavo::reply;

// Copies one catalog row per call from a reply block into a struct, in the same steps throughout:
// Record yields the row's bytes and sets Ending, then the reads go by named field. Each function
// opens its own layout namespace inside its body, because names such as CATALOG and FILE_NAME
// recur in several layouts. Nothing is shared between calls. An ending block still runs through
// the reads, so Ending is the member to test first.
TKavoSqlmpCatalog KavoDecode308(const QByteArray& reply) {
  using namespace L308;
  TKavoSqlmpCatalog c;
  const QByteArray r = Record(reply, LAYOUT, &c.Ending);
  c.Catalog = Txt(r, CATALOG);
  c.Subsystem = Txt(r, SUBSYSTEM);
  c.Version = Num(r, VERSION);
  // Date-times stay text: their twenty digits do not fit a long long, whose largest value has
  // nineteen.
  c.UpgradeTime = Txt(r, UPGRADE_TIME);
  c.CatalogClass = Char(r, CATALOG_CLASS);
  // Separate from Ending: a catalog whose VERSIONS table failed to read is still a row, with the
  // error text beside whatever else was filled.
  c.VersionsError = Txt(r, VERSIONS_ERROR);
  return c;
}

TKavoSqlmpTable KavoDecode309(const QByteArray& reply) {
  using namespace L309;
  TKavoSqlmpTable t;
  const QByteArray r = Record(reply, LAYOUT, &t.Ending);
  t.Catalog = Txt(r, CATALOG);
  t.TableName = Txt(r, TABLE_NAME);
  t.TableType = Txt(r, TABLE_TYPE);
  t.TableCode = Num(r, TABLE_CODE);
  t.ColumnCount = Num(r, COLUMN_COUNT);
  t.Owner = Txt(r, OWNER);
  t.CreateTime = Txt(r, CREATE_TIME);
  t.RedefTime = Txt(r, REDEF_TIME);
  t.SecurityVector = Txt(r, SECURITY_VECTOR);
  t.SecurityMode = Char(r, SECURITY_MODE);
  t.ObjectVersion = Num(r, OBJECT_VERSION);
  t.SimilarityCheck = Txt(r, SIMILARITY_CHECK);
  return t;
}

// Catalog and TableName occur here and in the row of KavoDecode309, so the pair can join a table
// with its base table figures.
TKavoSqlmpBaseTable KavoDecode310(const QByteArray& reply) {
  using namespace L310;
  TKavoSqlmpBaseTable t;
  const QByteArray r = Record(reply, LAYOUT, &t.Ending);
  t.Catalog = Txt(r, CATALOG);
  t.TableName = Txt(r, TABLE_NAME);
  t.Constraints = Char(r, CONSTRAINTS);
  t.AllIndexesHere = Char(r, ALL_INDEXES_HERE);
  t.FileName = Txt(r, FILE_NAME);
  t.StatisticsTime = Txt(r, STATISTICS_TIME);
  // An unread count is -1 and an empty table 0, so test the sign before adding counts up.
  t.RowCount = Num(r, ROW_COUNT);
  t.RowSize = Num(r, ROW_SIZE);
  t.ValidDef = Char(r, VALID_DEF);
  t.ValidData = Char(r, VALID_DATA);
  return t;
}

TKavoSqlmpFile KavoDecode311(const QByteArray& reply) {
  using namespace L311;
  TKavoSqlmpFile f;
  const QByteArray r = Record(reply, LAYOUT, &f.Ending);
  f.Catalog = Txt(r, CATALOG);
  f.FileName = Txt(r, FILE_NAME);
  f.FileType = Char(r, FILE_TYPE);
  f.BlockSize = Num(r, BLOCK_SIZE);
  f.PrimaryExtent = Num(r, PRIMARY_EXTENT);
  f.SecondaryExtent = Num(r, SECONDARY_EXTENT);
  f.MaxExtents = Num(r, MAX_EXTENTS);
  f.LockLength = Num(r, LOCK_LENGTH);
  // The characters are kept as they came, unlike the device flags of 226, which become bools, so a
  // blank remains visible to the caller. Flags has eight slots and operator[] checks no bounds:
  // the layout's count may not exceed eight, and slots past a smaller count stay null characters.
  for (int i = 0; i < FLAGS.count; ++i) f.Flags[size_t(i)] = Char(r, FLAGS, i);
  f.NoPurgeUntil = Txt(r, NO_PURGE_UNTIL);
  f.CatalogEof = Num(r, CATALOG_EOF);
  f.NonemptyBlocks = Num(r, NONEMPTY_BLOCKS);
  f.RecordSize = Num(r, RECORD_SIZE);
  f.AuditCompress = Char(r, AUDIT_COMPRESS);
  f.PartitionArray = Txt(r, PARTITION_ARRAY);
  f.DcompressType = Char(r, DCOMPRESS_TYPE);
  // Held beside PrimaryExtent and SecondaryExtent, not instead of them; no choice between the two
  // pairs is made here, so it falls to the caller.
  f.PrimaryExtent32 = Num(r, PRIMARY_EXTENT_32);
  f.SecondaryExtent32 = Num(r, SECONDARY_EXTENT_32);
  f.Eof64 = Num(r, EOF_64);
  f.FileFormat = Num(r, FILE_FORMAT);
  // Test the figures from here on for -1 before comparing them with the catalog's: an EofNow of -1
  // against a CatalogEof of 4096 would look like a file shrunk by 4097 bytes.
  f.ExtentsNow = Num(r, EXTENTS_NOW);
  f.EofNow = Num(r, EOF_NOW);
  f.PercentFullNow = Num(r, PERCENT_FULL_NOW);
  f.MaxSizeNow = Num(r, MAX_SIZE_NOW);
  f.IndexLevelsNow = Num(r, INDEX_LEVELS_NOW);
  return f;
}

TKavoSqlmpPartition KavoDecode312(const QByteArray& reply) {
  using namespace L312;
  TKavoSqlmpPartition p;
  const QByteArray r = Record(reply, LAYOUT, &p.Ending);
  p.Catalog = Txt(r, CATALOG);
  p.FileName = Txt(r, FILE_NAME);
  p.PrimaryPartition = Char(r, PRIMARY_PARTITION);
  p.PartitionName = Txt(r, PARTITION_NAME);
  p.PartitionCatalog = Txt(r, PARTITION_CATALOG);
  // Txt trims, so blanks at the end of a key value cannot be told from the field's padding.
  p.FirstKey = Txt(r, FIRST_KEY);
  return p;
}

TKavoSqlmpIndex KavoDecode313(const QByteArray& reply) {
  using namespace L313;
  TKavoSqlmpIndex x;
  const QByteArray r = Record(reply, LAYOUT, &x.Ending);
  x.Catalog = Txt(r, CATALOG);
  x.TableName = Txt(r, TABLE_NAME);
  x.IndexName = Txt(r, INDEX_NAME);
  x.TableCode = Num(r, TABLE_CODE);
  x.ColumnCount = Num(r, COLUMN_COUNT);
  x.CreateTime = Txt(r, CREATE_TIME);
  x.KeyTag = Num(r, KEY_TAG);
  x.UniqueValue = Char(r, UNIQUE_VALUE);
  x.ValidDef = Char(r, VALID_DEF);
  x.ValidData = Char(r, VALID_DATA);
  x.IndexLevels = Num(r, INDEX_LEVELS);
  x.RowSize = Num(r, ROW_SIZE);
  x.FileName = Txt(r, FILE_NAME);
  x.SecurityVector = Txt(r, SECURITY_VECTOR);
  x.SecurityMode = Char(r, SECURITY_MODE);
  x.ObjectVersion = Num(r, OBJECT_VERSION);
  // A second level count beside IndexLevels, from another source, so the two need not agree; -1
  // here says nothing against the rest of the row.
  x.IndexLevelsNow = Num(r, INDEX_LEVELS_NOW);
  return x;
}

// Goes through Record even for a single number, which lets a caller tell an ending block (Ending
// true) from one whose version could not be read (Ending false, Version -1).
TKavoSqlmpVersion KavoDecode314(const QByteArray& reply) {
  using namespace L314;
  TKavoSqlmpVersion v;
  const QByteArray r = Record(reply, LAYOUT, &v.Ending);
  v.Version = Num(r, VERSION);
  return v;
}

TKavoSqlmpProgram KavoDecode315(const QByteArray& reply) {
  using namespace L315;
  TKavoSqlmpProgram p;
  const QByteArray r = Record(reply, LAYOUT, &p.Ending);
  p.Catalog = Txt(r, CATALOG);
  p.ProgramName = Txt(r, PROGRAM_NAME);
  p.Owner = Txt(r, OWNER);
  p.CreateTime = Txt(r, CREATE_TIME);
  p.SecurityVector = Txt(r, SECURITY_VECTOR);
  p.RecompileTime = Txt(r, RECOMPILE_TIME);
  p.AutoCompile = Char(r, AUTO_COMPILE);
  p.Valid = Char(r, VALID);
  p.Progid = Char(r, PROGID);
  p.ClearOnPurge = Char(r, CLEAR_ON_PURGE);
  p.SecurityMode = Char(r, SECURITY_MODE);
  p.FormatVersion = Num(r, FORMAT_VERSION);
  p.CatalogVersion = Num(r, CATALOG_VERSION);
  p.Force = Char(r, FORCE);
  p.SimilarityInfo = Char(r, SIMILARITY_INFO);
  // The two modes are text, while the columns around them are single characters; Char would keep
  // just one character of them.
  p.RecompileMode = Txt(r, RECOMPILE_MODE);
  p.CheckMode = Txt(r, CHECK_MODE);
  p.RegisterOnly = Char(r, REGISTER_ONLY);
  p.OssFile = Char(r, OSS_FILE);
  return p;
}

// Describes one dependency as a used object and a using one, each with name, type and catalog,
// next to the row's own Catalog. The targets are all QString, so swapping a Used read with a Using
// one compiles and silently reverses the dependency.
TKavoSqlmpUsage KavoDecode316(const QByteArray& reply) {
  using namespace L316;
  TKavoSqlmpUsage u;
  const QByteArray r = Record(reply, LAYOUT, &u.Ending);
  u.Catalog = Txt(r, CATALOG);
  u.UsedName = Txt(r, USED_NAME);
  u.UsedType = Txt(r, USED_TYPE);
  u.Relationship = Txt(r, RELATIONSHIP);
  u.UsingName = Txt(r, USING_NAME);
  u.UsingType = Txt(r, USING_TYPE);
  u.UsedCatalog = Txt(r, USED_CATALOG);
  u.UsingCatalog = Txt(r, USING_CATALOG);
  return u;
}
