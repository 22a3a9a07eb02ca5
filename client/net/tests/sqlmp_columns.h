// The SQL/MP catalog decoders (308 to 316) held field by field against a
// block: one decoded member per field of each layout. Shared by the decoder
// tests on made blocks and on the real family's blocks.
#pragma once

#include <string>
#include <vector>

#include "client/net/kavo_sqlmp_replies.h"
#include "client/net/tests/status_columns.h"
#include "server/wire/layouts/wire_layouts.h"

namespace statuscheck {

// Each column list pairs the fields of one reply layout with getters that turn members of the
// decoded record into text. check_sqlmp_block picks the decoder, layout and list by reply code.
// check_block then decodes the block once, has expect_field_by_field compare every getter with the
// block's bytes, and returns the same getters' results by field name, so a caller can also check
// them against known rows. Mismatches are recorded as test expectations and do not stop the run.
// The lists are built on first use and refer to the layouts' field objects instead of copying
// them.
inline const std::vector<COLUMN<TKavoSqlmpCatalog>>& columns_308() {
  using R = TKavoSqlmpCatalog;
  using namespace L308;
  // The bare field names come from the using directive. It stays inside the function because names
  // such as CATALOG exist in several layouts and would be ambiguous at namespace scope.
  static const std::vector<COLUMN<R>> c = {
      KT_TXT(R, CATALOG, Catalog),          KT_TXT(R, SUBSYSTEM, Subsystem),
      KT_NUM(R, VERSION, Version),          KT_TXT(R, UPGRADE_TIME, UpgradeTime),
      KT_CHAR(R, CATALOG_CLASS, CatalogClass), KT_TXT(R, VERSIONS_ERROR, VersionsError)};
  return c;
}

inline const std::vector<COLUMN<TKavoSqlmpTable>>& columns_309() {
  using R = TKavoSqlmpTable;
  using namespace L309;
  // KT_TXT compares the member as it is, while raw() strips spaces at both ends, so the decoder
  // itself has to deliver trimmed text. KT_NUM prints the number, so a member of -1 matches the
  // "-1" that raw() gives for a field that is not all digits.
  static const std::vector<COLUMN<R>> c = {
      KT_TXT(R, CATALOG, Catalog),           KT_TXT(R, TABLE_NAME, TableName),
      KT_TXT(R, TABLE_TYPE, TableType),      KT_NUM(R, TABLE_CODE, TableCode),
      KT_NUM(R, COLUMN_COUNT, ColumnCount),  KT_TXT(R, OWNER, Owner),
      KT_TXT(R, CREATE_TIME, CreateTime),    KT_TXT(R, REDEF_TIME, RedefTime),
      KT_TXT(R, SECURITY_VECTOR, SecurityVector), KT_CHAR(R, SECURITY_MODE, SecurityMode),
      KT_NUM(R, OBJECT_VERSION, ObjectVersion), KT_TXT(R, SIMILARITY_CHECK, SimilarityCheck)};
  return c;
}

inline const std::vector<COLUMN<TKavoSqlmpBaseTable>>& columns_310() {
  using R = TKavoSqlmpBaseTable;
  using namespace L310;
  // KT_CHAR trims its one character, so a blank in VALID_DATA becomes "" and equals what raw()
  // returns for a blank field.
  static const std::vector<COLUMN<R>> c = {
      KT_TXT(R, CATALOG, Catalog),           KT_TXT(R, TABLE_NAME, TableName),
      KT_CHAR(R, CONSTRAINTS, Constraints),  KT_CHAR(R, ALL_INDEXES_HERE, AllIndexesHere),
      KT_TXT(R, FILE_NAME, FileName),        KT_TXT(R, STATISTICS_TIME, StatisticsTime),
      KT_NUM(R, ROW_COUNT, RowCount),        KT_NUM(R, ROW_SIZE, RowSize),
      KT_CHAR(R, VALID_DEF, ValidDef),       KT_CHAR(R, VALID_DATA, ValidData)};
  return c;
}

inline const std::vector<COLUMN<TKavoSqlmpFile>>& columns_311() {
  using R = TKavoSqlmpFile;
  using namespace L311;
  // FLAGS is the repeated field here, so its getter is written out to use the entry index. KT_CHAR
  // ignores the index and would give one value for all entries.
  static const std::vector<COLUMN<R>> c = {
      KT_TXT(R, CATALOG, Catalog),             KT_TXT(R, FILE_NAME, FileName),
      KT_CHAR(R, FILE_TYPE, FileType),         KT_NUM(R, BLOCK_SIZE, BlockSize),
      KT_NUM(R, PRIMARY_EXTENT, PrimaryExtent), KT_NUM(R, SECONDARY_EXTENT, SecondaryExtent),
      KT_NUM(R, MAX_EXTENTS, MaxExtents),      KT_NUM(R, LOCK_LENGTH, LockLength),
      COLUMN<R>{FLAGS, [](const R& r, int i) { return trim(s(QString(r.Flags[size_t(i)]))); }},
      KT_TXT(R, NO_PURGE_UNTIL, NoPurgeUntil), KT_NUM(R, CATALOG_EOF, CatalogEof),
      KT_NUM(R, NONEMPTY_BLOCKS, NonemptyBlocks), KT_NUM(R, RECORD_SIZE, RecordSize),
      KT_CHAR(R, AUDIT_COMPRESS, AuditCompress), KT_TXT(R, PARTITION_ARRAY, PartitionArray),
      KT_CHAR(R, DCOMPRESS_TYPE, DcompressType), KT_NUM(R, PRIMARY_EXTENT_32, PrimaryExtent32),
      KT_NUM(R, SECONDARY_EXTENT_32, SecondaryExtent32), KT_NUM(R, EOF_64, Eof64),
      KT_NUM(R, FILE_FORMAT, FileFormat),      KT_NUM(R, EXTENTS_NOW, ExtentsNow),
      KT_NUM(R, EOF_NOW, EofNow),              KT_NUM(R, PERCENT_FULL_NOW, PercentFullNow),
      KT_NUM(R, MAX_SIZE_NOW, MaxSizeNow),     KT_NUM(R, INDEX_LEVELS_NOW, IndexLevelsNow)};
  return c;
}
// Every entry of the file flags is decoded.
inline int flags_311(const TKavoSqlmpFile& r) { return int(r.Flags.size()); }

inline const std::vector<COLUMN<TKavoSqlmpPartition>>& columns_312() {
  using R = TKavoSqlmpPartition;
  using namespace L312;
  static const std::vector<COLUMN<R>> c = {
      KT_TXT(R, CATALOG, Catalog),                  KT_TXT(R, FILE_NAME, FileName),
      KT_CHAR(R, PRIMARY_PARTITION, PrimaryPartition), KT_TXT(R, PARTITION_NAME, PartitionName),
      KT_TXT(R, PARTITION_CATALOG, PartitionCatalog), KT_TXT(R, FIRST_KEY, FirstKey)};
  return c;
}

inline const std::vector<COLUMN<TKavoSqlmpIndex>>& columns_313() {
  using R = TKavoSqlmpIndex;
  using namespace L313;
  // Leading zeros do not matter for the numbers: raw() parses the digits before printing them, so
  // a KEY_TAG sent as 65 with zeros in front still compares as "65".
  static const std::vector<COLUMN<R>> c = {
      KT_TXT(R, CATALOG, Catalog),           KT_TXT(R, TABLE_NAME, TableName),
      KT_TXT(R, INDEX_NAME, IndexName),      KT_NUM(R, TABLE_CODE, TableCode),
      KT_NUM(R, COLUMN_COUNT, ColumnCount),  KT_TXT(R, CREATE_TIME, CreateTime),
      KT_NUM(R, KEY_TAG, KeyTag),            KT_CHAR(R, UNIQUE_VALUE, UniqueValue),
      KT_CHAR(R, VALID_DEF, ValidDef),       KT_CHAR(R, VALID_DATA, ValidData),
      KT_NUM(R, INDEX_LEVELS, IndexLevels),  KT_NUM(R, ROW_SIZE, RowSize),
      KT_TXT(R, FILE_NAME, FileName),        KT_TXT(R, SECURITY_VECTOR, SecurityVector),
      KT_CHAR(R, SECURITY_MODE, SecurityMode), KT_NUM(R, OBJECT_VERSION, ObjectVersion),
      KT_NUM(R, INDEX_LEVELS_NOW, IndexLevelsNow)};
  return c;
}

inline const std::vector<COLUMN<TKavoSqlmpVersion>>& columns_314() {
  using R = TKavoSqlmpVersion;
  // The short-block test skips layouts with fewer than two fields, so a one-field layout is
  // checked only on whole blocks.
  static const std::vector<COLUMN<R>> c = {KT_NUM(R, L314::VERSION, Version)};
  return c;
}

inline const std::vector<COLUMN<TKavoSqlmpProgram>>& columns_315() {
  using R = TKavoSqlmpProgram;
  using namespace L315;
  // A field added to L315 needs an entry here too: expect_field_by_field fails for a layout field
  // that no column matches in name, offset and width.
  static const std::vector<COLUMN<R>> c = {
      KT_TXT(R, CATALOG, Catalog),             KT_TXT(R, PROGRAM_NAME, ProgramName),
      KT_TXT(R, OWNER, Owner),                 KT_TXT(R, CREATE_TIME, CreateTime),
      KT_TXT(R, SECURITY_VECTOR, SecurityVector), KT_TXT(R, RECOMPILE_TIME, RecompileTime),
      KT_CHAR(R, AUTO_COMPILE, AutoCompile),   KT_CHAR(R, VALID, Valid),
      KT_CHAR(R, PROGID, Progid),              KT_CHAR(R, CLEAR_ON_PURGE, ClearOnPurge),
      KT_CHAR(R, SECURITY_MODE, SecurityMode), KT_NUM(R, FORMAT_VERSION, FormatVersion),
      KT_NUM(R, CATALOG_VERSION, CatalogVersion), KT_CHAR(R, FORCE, Force),
      KT_CHAR(R, SIMILARITY_INFO, SimilarityInfo), KT_TXT(R, RECOMPILE_MODE, RecompileMode),
      KT_TXT(R, CHECK_MODE, CheckMode),        KT_CHAR(R, REGISTER_ONLY, RegisterOnly),
      KT_CHAR(R, OSS_FILE, OssFile)};
  return c;
}

inline const std::vector<COLUMN<TKavoSqlmpUsage>>& columns_316() {
  using R = TKavoSqlmpUsage;
  using namespace L316;
  // Swapping a USED member with its USING twin would go unnoticed on rows where both are equal,
  // such as the two catalogs. The blocks from Distinct() expose it, since they fill these fields
  // with different texts.
  static const std::vector<COLUMN<R>> c = {
      KT_TXT(R, CATALOG, Catalog),         KT_TXT(R, USED_NAME, UsedName),
      KT_TXT(R, USED_TYPE, UsedType),      KT_TXT(R, RELATIONSHIP, Relationship),
      KT_TXT(R, USING_NAME, UsingName),    KT_TXT(R, USING_TYPE, UsingType),
      KT_TXT(R, USED_CATALOG, UsedCatalog), KT_TXT(R, USING_CATALOG, UsingCatalog)};
  return c;
}

// A decoded block held against its bytes field by field, and its decoded
// values by field name (the check of the fixture's rows).
struct DECODED {
  bool ending = false;
  // A list and not a map, so it keeps the column order. The short-block test relies on that: it
  // takes values[0] as the layout's first field and expects values[2] onward to be blank.
  std::vector<std::pair<std::string, std::string>> values;  // field name (entry i as NAME[i]) -> value
};

// entries may be left out only if no field of the layout repeats. expect_field_by_field calls it
// for a repeated field, and calling an empty std::function throws.
template <class R>
DECODED check_block(const std::string& block, R (*decode)(const QByteArray&), const WIRE_LAYOUT& layout,
                    const std::vector<COLUMN<R>>& columns, const std::function<int(const R&)>& entries = nullptr) {
  const R rec = decode(qb(block));
  expect_field_by_field(block, rec, layout, columns, entries);
  DECODED d;
  d.ending = rec.Ending;
  for (const COLUMN<R>& c : columns) {
    if (c.field.count == 1) {
      d.values.emplace_back(c.field.name, c.get(rec, 0));
      continue;
    }
    // Runs to the layout's count and not to entries(rec), so the record must hold that many
    // entries. The fourth flag is stored as FLAGS[3], the form in which the fixture rows name it.
    for (int i = 0; i < c.field.count; ++i)
      d.values.emplace_back(std::string(c.field.name) + "[" + std::to_string(i) + "]", c.get(rec, i));
  }
  return d;
}

// Decodes a block of any of 308 to 316 with its decoder, held field by field.
inline DECODED check_sqlmp_block(int code, const std::string& block) {
  switch (code) {
    case 308: return check_block(block, &KavoDecode308, L308::LAYOUT, columns_308());
    case 309: return check_block(block, &KavoDecode309, L309::LAYOUT, columns_309());
    case 310: return check_block(block, &KavoDecode310, L310::LAYOUT, columns_310());
    // The record type is spelled out because it cannot be deduced from a plain function passed as
    // a std::function. The other calls leave that argument at its default, which takes no part in
    // deduction.
    case 311: return check_block<TKavoSqlmpFile>(block, &KavoDecode311, L311::LAYOUT, columns_311(), flags_311);
    case 312: return check_block(block, &KavoDecode312, L312::LAYOUT, columns_312());
    case 313: return check_block(block, &KavoDecode313, L313::LAYOUT, columns_313());
    case 314: return check_block(block, &KavoDecode314, L314::LAYOUT, columns_314());
    case 315: return check_block(block, &KavoDecode315, L315::LAYOUT, columns_315());
    case 316: return check_block(block, &KavoDecode316, L316::LAYOUT, columns_316());
  }
  // ADD_FAILURE marks the test failed but does not leave the function, so the caller still gets a
  // result: no values, and ending false.
  ADD_FAILURE() << "no decoder for " << code;
  return {};
}

}  // namespace statuscheck
