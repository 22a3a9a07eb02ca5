// The spooler decoders (224 to 230) held field by field against a block:
// one decoded member per field of each layout. Shared by the decoder tests
// on made blocks and on the real family's blocks.
#pragma once

#include <string>
#include <vector>

#include "client/net/kavo_spool_replies.h"
#include "client/net/tests/status_columns.h"
#include "server/wire/layouts/wire_layouts.h"

namespace statuscheck {

// Pairs each listed field of the layout with the record member it must decode into. The layout
// namespace is opened inside the function because names such as SUPERVISOR and STATE recur from
// layout to layout and would be ambiguous if several were open at file level.
inline const std::vector<COLUMN<TKavoSpoolSupervisor>>& columns_224() {
  using R = TKavoSpoolSupervisor;
  using namespace L224;
  // Built on the first call and kept until the program ends, so the returned reference stays valid
  // and the repeated pattern runs share one table.
  static const std::vector<COLUMN<R>> c = {
      KT_TXT(R, SUPERVISOR, Supervisor), KT_TXT(R, STATE_CODE, StateCode), KT_TXT(R, STATE, State),
      KT_TXT(R, LOG_FILE, LogFile),      KT_NUM(R, LAST_ERROR, LastError),  KT_CHAR(R, TYPE_CODE, TypeCode),
      KT_TXT(R, TYPE, Type)};
  return c;
}

// PERCENT_FULL is held as text, unlike the unit counts before it, which are compared as numbers;
// STATE_CODE is text too.
inline const std::vector<COLUMN<TKavoSpoolCollector>>& columns_225() {
  using R = TKavoSpoolCollector;
  using namespace L225;
  static const std::vector<COLUMN<R>> c = {
      KT_TXT(R, SUPERVISOR, Supervisor),        KT_TXT(R, COLLECTOR, Collector),
      KT_TXT(R, STATE_CODE, StateCode),        KT_TXT(R, STATE, State),
      KT_NUM(R, LAST_ERROR, LastError),         KT_TXT(R, PROGRAM_FILE, ProgramFile),
      KT_NUM(R, PRIMARY_CPU, PrimaryCpu),       KT_NUM(R, BACKUP_CPU, BackupCpu),
      KT_NUM(R, PRIORITY, Priority),            KT_TXT(R, DATA_FILE, DataFile),
      KT_NUM(R, UNITS_PER_JOB, UnitsPerJob),    KT_NUM(R, UNITS_ALLOCATED, UnitsAllocated),
      KT_NUM(R, UNITS_TOTAL, UnitsTotal),       KT_NUM(R, PAGE_SIZE, PageSize),
      KT_TXT(R, PERCENT_FULL, PercentFull)};
  return c;
}

inline const std::vector<COLUMN<TKavoSpoolDevice>>& columns_226() {
  using R = TKavoSpoolDevice;
  using namespace L226;
  // FLAGS is the one entry written out by hand: it covers an array, so its getter uses the index
  // `i` to pick the element. The index must stay below the count that flags_226 gives, which is
  // why the two are passed to expect_decoded together.
  static const std::vector<COLUMN<R>> c = {
      KT_TXT(R, SUPERVISOR, Supervisor),     KT_TXT(R, DEVICE, Device),
      KT_TXT(R, STATE_CODE, StateCode),     KT_TXT(R, STATE, State),
      KT_NUM(R, LAST_ERROR, LastError),
      COLUMN<R>{FLAGS, [](const R& r, int i) { return flag(r.Flags[size_t(i)]); }},
      KT_TXT(R, FORM, Form),                 KT_NUM(R, RETRY_INTERVAL, RetryInterval),
      KT_NUM(R, TIMEOUT_ATTEMPTS, TimeoutAttempts), KT_NUM(R, SPEED, Speed),
      KT_TXT(R, PRINT_PROCESS, PrintProcess), KT_NUM(R, JOB, Job),
      KT_NUM(R, PARAMETER, Parameter),       KT_NUM(R, WIDTH, Width),
      KT_NUM(R, RETRIES, Retries),           KT_NUM(R, SECONDS_LEFT, SecondsLeft),
      KT_NUM(R, RESTART_INTERVAL, RestartInterval), KT_CHAR(R, CHARMAP_CODE, CharmapCode),
      KT_TXT(R, CHARMAP, Charmap),           KT_FLAG(R, PRETRANSLATE, Pretranslate)};
  return c;
}
// Every entry of the device flags is decoded.
inline int flags_226(const TKavoSpoolDevice& r) { return int(r.Flags.size()); }

// JOB is text here, although columns_226 takes its field of that name as a number; JOB_ID is a
// separate numeric field. An entry has to follow the member's type in this record, not the field's
// name.
inline const std::vector<COLUMN<TKavoSpoolJob>>& columns_227() {
  using R = TKavoSpoolJob;
  using namespace L227;
  static const std::vector<COLUMN<R>> c = {
      KT_TXT(R, SUPERVISOR, Supervisor), KT_TXT(R, JOB, Job),           KT_TXT(R, STATE_CODE, StateCode),
      KT_TXT(R, STATE, State),           KT_TXT(R, LOCATION, Location), KT_TXT(R, FORM, Form),
      KT_TXT(R, REPORT, Report),         KT_FLAG(R, ABNORMAL, Abnormal), KT_FLAG(R, HOLD, Hold),
      KT_FLAG(R, HOLD_AFTER, HoldAfter), KT_NUM(R, PRIORITY, Priority), KT_NUM(R, PAGE_SIZE, PageSize),
      KT_TXT(R, OWNER, Owner),           KT_NUM(R, COPIES, Copies),     KT_NUM(R, PAGES, Pages),
      KT_NUM(R, LINES, Lines),           KT_TXT(R, OPENED, Opened),     KT_TXT(R, CLOSED, Closed),
      KT_TXT(R, DURATION, Duration),     KT_TXT(R, DATA_FILE, DataFile), KT_TXT(R, COLLECTOR, Collector),
      KT_NUM(R, UNITS, Units),           KT_NUM(R, JOB_ID, JobId),      KT_NUM(R, MAX_LINES, MaxLines),
      KT_NUM(R, MAX_PAGES, MaxPages),    KT_TXT(R, BATCH_NAME, BatchName), KT_NUM(R, BATCH_ID, BatchId)};
  return c;
}

// The shortest of the location, device and job tables: BROADCAST is a flag, the other four fields
// are text.
inline const std::vector<COLUMN<TKavoSpoolLocation>>& columns_228() {
  using R = TKavoSpoolLocation;
  using namespace L228;
  static const std::vector<COLUMN<R>> c = {KT_TXT(R, SUPERVISOR, Supervisor), KT_TXT(R, LOCATION, Location),
                                           KT_FLAG(R, BROADCAST, Broadcast), KT_TXT(R, DEVICE, Device),
                                           KT_TXT(R, FONT, Font)};
  return c;
}

// Both processor numbers, the priority and the parameter are compared as numbers, while ASSOCIATE
// and DEBUG are single flags.
inline const std::vector<COLUMN<TKavoSpoolPrintProcess>>& columns_229() {
  using R = TKavoSpoolPrintProcess;
  using namespace L229;
  static const std::vector<COLUMN<R>> c = {
      KT_TXT(R, SUPERVISOR, Supervisor), KT_TXT(R, PRINT_PROCESS, PrintProcess), KT_TXT(R, STATE_CODE, StateCode),
      KT_TXT(R, STATE, State),           KT_FLAG(R, ASSOCIATE, Associate),       KT_FLAG(R, DEBUG, Debug),
      KT_TXT(R, PROGRAM_FILE, ProgramFile), KT_NUM(R, PRIMARY_CPU, PrimaryCpu),  KT_NUM(R, BACKUP_CPU, BackupCpu),
      KT_NUM(R, PRIORITY, Priority),     KT_NUM(R, PARAMETER, Parameter)};
  return c;
}

// Covers just the fixed fields. The line's text has a length that changes from block to block, so
// it has no entry here and a test must compare the record's Text itself.
inline const std::vector<COLUMN<TKavoSpoolJobLine>>& columns_230() {
  using R = TKavoSpoolJobLine;
  using namespace L230;
  static const std::vector<COLUMN<R>> c = {KT_NUM(R, PAGE_COUNT, PageCount), KT_NUM(R, PAGE, Page),
                                           KT_CHAR(R, KIND, Kind), KT_FLAG(R, FORM_FEED, FormFeed),
                                           KT_NUM(R, LINE_LENGTH, LineLength)};
  return c;
}

// A block of a spooler code decoded and held field by field against its
// bytes; the decoded record for further checks.
template <class R>
R expect_decoded(const std::string& block, R (*decode)(const QByteArray&), const WIRE_LAYOUT& layout,
                 const std::vector<COLUMN<R>>& columns, int (*entries)(const R&) = nullptr) {
  // The record type R is deduced from the decoder and the table, so pairing a decoder with the
  // table of another record does not compile. The layout carries no such type: a wrong one
  // compiles and has to be avoided by the caller.
  R r = decode(qb(block));
  // An empty function means that the record has no array to count. Layout 226 is the one that
  // needs a counter, for its flags.
  expect_field_by_field(block, r, layout, columns,
                        entries != nullptr ? std::function<int(const R&)>(entries) : std::function<int(const R&)>());
  // Returned even when fields differed. The tables have no entry for Ending, so callers check it
  // on this record.
  return r;
}

}  // namespace statuscheck
