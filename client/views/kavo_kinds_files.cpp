// The Files page's measuring kinds: Disk Entity (DE), DiskFile Entity (DF),
// DiskOpen Entity (DO) and File Entity (FE), kept in the row dataset, and the
// same column sets in grid mode for the Process Detail grids (DE2 on
// MPDE_KavoGrid, DO2 on MPDO_KavoGrid, FE2 on MPFE_, MPFE2_ and
// MPSFE_KavoGrid). Two-valued columns hold the rated value (primary) and the
// value for the Measure period (secondary).
#include <algorithm>

#include "client/net/kavo_lib.h"
#include "client/grid/kavo_frame.h"
#include "client/views/kavo_kinds.h"
#include "server/wire/layouts/wire_layouts.h"

namespace {

// Short name for KavoColumn, so that each row of the tables below fits on one line. It is a plain
// function pointer, and a function pointer carries no default arguments, so each call has to spell
// out all thirteen arguments, even the -1, 0 pair and the KavoShown value of a column that reads
// nothing from the record.
constexpr auto* C = &KavoColumn;

// Cuts one fixed-width field out of a reply record. The cut is made by byte offset and width from
// the wire layout, and the padding is kept, so callers that want a bare value trim it themselves.
// A record that ends early does not fail here: the part beyond its end reads as spaces, which the
// callers then see as a blank or shorter value.
QString Field(const QByteArray& rec, int off, int w) {
  // QByteArray::mid does not read past the end of the array: it returns fewer bytes when the field
  // is cut short and an empty array when the offset lies beyond the record. That is why the size
  // has to be checked on the next line.
  QByteArray f = rec.mid(off, w);
  // Fills up to the full width on the right. With a width of 5 and only "12" left in the record,
  // the field becomes "12" followed by three spaces, so numeric parsing after a trim still gives
  // 12 and a field that is wholly absent becomes five spaces.
  if (f.size() < w) f.append(QByteArray(w - f.size(), ' '));
  return QString::fromLatin1(f);
}

// Builds the "cpu,pin" text of a process. The two fields come in as parameters because the Disk,
// DiskOpen and File records each have their own layout and name them differently; the small
// lambdas in KavoFilesKindRows bind the right pair for each kind.
QString CpuPin(const QByteArray& rec, const WIRE_FIELD& cpu, const WIRE_FIELD& pin) {
  // Each part is trimmed before joining, otherwise the padding of the fixed-width fields would end
  // up around the comma. Fields holding "  3" and " 271" give "3,271". The comma is added in any
  // case, so two blank fields give just ",".
  return Field(rec, cpu.offset, cpu.width).trimmed() + "," + Field(rec, pin.offset, pin.width).trimmed();
}

// How full a volume is, in whole percent: 100 - trunc(free / capacity * 100),
// held to 0..100. A completely full volume (free 0) is 100; 0 when a field is
// not a number or the capacity is not above 0.
QString DiskFull(const QByteArray& rec) {
  // The flags are needed because toLongLong returns 0 when the text is not a number. Without them
  // a blank free-space field would look like a real 0, and the volume would be shown as 100
  // percent full instead of 0.
  bool ok_cap = false, ok_free = false;
  // Both sizes are in bytes, so they are parsed as 64-bit numbers; a 32-bit integer would already
  // overflow at 2 GB. The trim turns an all-blank field into an empty string, which fails to parse
  // and leaves ok_cap false.
  const qint64 cap = Field(rec, L320::CAPACITY.offset, L320::CAPACITY.width).trimmed().toLongLong(&ok_cap);
  // A free space of 0 that parses correctly is a valid value and must stay distinct from a failed
  // parse: the first leads to 100, the second to 0. The difference lies entirely in ok_free.
  const qint64 free = Field(rec, L320::FREE_BYTES.offset, L320::FREE_BYTES.width).trimmed().toLongLong(&ok_free);
  // This start value is also the answer for the cases that skip the calculation, namely a field
  // that does not parse and a capacity of 0 or less.
  int p = 0;
  // The test on cap comes before the division, so a zero capacity never becomes a divisor. Doubles
  // are used because an integer free / cap would be 0 for a partly used volume. The cast drops the
  // fraction of the free share, so the used share is rounded up: capacity 1000 and free 333 give
  // 33.3, cut to 33, and so 67. With free 1 the share 0.1 is cut to 0 and the volume reads 100
  // although a little space is left.
  if (ok_cap && ok_free && cap > 0) p = 100 - int(double(free) / double(cap) * 100.0);
  // The clamp matters when the two counters do not agree. Free 1200 on capacity 1000 gives 100 -
  // 120 = -20 and is shown as 0; a negative free value would go above 100 and is shown as 100. The
  // text has no percent sign, because columns 21 and 22 both use this result and DePercentSigns
  // adds the sign to column 21 alone.
  return QString::number(std::clamp(p, 0, 100));
}

// Group:module:slot with leading zeros removed; empty when the group is blank.
QString ServerNetLocation(const QByteArray& rec) {
  using namespace L320;
  // The group alone decides whether there is a location. Module and slot are not tested, so a
  // record with a group but a blank module still produces three parts. The test needs the trim,
  // since Field hands back a padded string that is never empty for a field with a width above 0.
  if (Field(rec, SN_GROUP.offset, SN_GROUP.width).trimmed().isEmpty()) return QString();
  // The parts are collected in a list first so that join puts colons between them and none at
  // either end.
  QStringList parts;
  // The order of this list is the order in the shown text, and it has to match the Grp:Mod:Slot
  // heading of column 45. The loop goes over pointers to the layout entries, so offset and width
  // are taken from the same entry and cannot be mixed up between fields.
  for (const WIRE_FIELD* f : {&SN_GROUP, &SN_MODULE, &SN_SLOT})
    parts << LB_TrimZero(Field(rec, f->offset, f->width).toLatin1(), f->width);
  // With the leading zeros gone, a group of 01, a module of 02 and a slot of 03 come out as
  // "1:2:3".
  return parts.join(':');
}

// Column set of the Disk Entity record (layout L320), used for both the DE and the DE2 kind. The
// first argument is the column id and must equal the row's position in the list, 0 to 101:
// WithComputed and Internal use the id as a vector index, while DePercentSigns passes the same
// numbers to the grid. Inserting a column therefore means renumbering the rows after it, the id
// lists further down and the count of 102 given to Kind.
std::vector<KavoColumnRow> DeColumns() {
  // The two offset and width pairs are the primary and the secondary value, in that order: column
  // 1 has DISK_BUSY_PCT first and DISK_BUSY second. Columns with one value pass -1, 0 as the
  // second pair, together with false for the flag. Columns 21, 22, 24 and 45 have no field at all
  // and are marked KavoShown::None until WithComputed gives them a function. From 53 on, four
  // blocks of twelve columns repeat for the 512-byte, 1K, 2K and 4K caches, with at(0) to at(3)
  // picking the size, so cache hits are at 57, 69, 81 and 93.
  return {
      C(0, "Disk\nName", 1, al_Left, 1, false, 47, L320::DISK_NAME_FIELD.offset, L320::DISK_NAME_FIELD.width, -1, 0, KavoShown::Raw, "Disk Name"),
      C(1, "Disk\nBusy\nTime", 2, al_Right, 3, true, 31, L320::DISK_BUSY_PCT.offset, L320::DISK_BUSY_PCT.width, L320::DISK_BUSY.offset, L320::DISK_BUSY.width, KavoShown::Raw, "Disk Busy Time\n Amount of time disk was busy\n  Rated = Busy Time Percent\n  Non-Rated = value for Measure period"),
      C(2, "Read\nQBusy\nTime", 2, al_Right, 3, true, 31, L320::READQ_BUSY_PCT.offset, L320::READQ_BUSY_PCT.width, L320::READQ_BUSY.offset, L320::READQ_BUSY.width, KavoShown::Raw, "Read Queue Busy Time\n Time read requests were busy and queued\n  Rated = Read Queue Busy Timer Percent\n  Non-Rated = value for Measure period"),
      C(3, "Write\nQBusy\nTime", 2, al_Right, 3, true, 31, L320::WRITEQ_BUSY_PCT.offset, L320::WRITEQ_BUSY_PCT.width, L320::WRITEQ_BUSY.offset, L320::WRITEQ_BUSY.width, KavoShown::Raw, "Write Queue Busy Time\n Time write requests were busy and queued\n  Rated = Write Queue Time Percent\n  Non-Rated = value for Measure period"),
      C(4, "Disk\nReads", 2, al_Right, 4, true, 31, L320::READS_RATE.offset, L320::READS_RATE.width, L320::READS.offset, L320::READS.width, KavoShown::Raw, "Disk Reads\n Number of physical Read operations (disk to memory)\n  Rated = Reads per second\n  Non-Rated = value for Measure period"),
      C(5, "Disk\nRead\nBytes", 2, al_Right, 4, true, 31, L320::READ_BYTES_RATE.offset, L320::READ_BYTES_RATE.width, L320::READ_BYTES.offset, L320::READ_BYTES.width, KavoShown::Raw, "Disk Read Bytes\n Number of bytes Read from the disk\n  Rated = Bytes per second\n  Non-Rated = value for Measure period"),
      C(6, "Disk\nWrites", 2, al_Right, 4, true, 31, L320::WRITES_RATE.offset, L320::WRITES_RATE.width, L320::WRITES.offset, L320::WRITES.width, KavoShown::Raw, "Disk Writes\n Number of physical Write operations (memory to disk)\n  Rated = Writes per second\n  Non-Rated = value for Measure period"),
      C(7, "Disk\nWrite\nBytes", 2, al_Right, 4, true, 31, L320::WRITE_BYTES_RATE.offset, L320::WRITE_BYTES_RATE.width, L320::WRITE_BYTES.offset, L320::WRITE_BYTES.width, KavoShown::Raw, "Disk Write Bytes\n Number of bytes Written to the disk\n  Rated = Bytes per second\n  Non-Rated = value for Measure period"),
      C(8, "Read\nQTime", 2, al_Right, 3, true, 31, L320::READQ_TIME_DEPTH.offset, L320::READQ_TIME_DEPTH.width, L320::READQ_TIME.offset, L320::READQ_TIME.width, KavoShown::Raw, "Read Queue Time\n Time read requests were queued\n  Rated = Read Queue Depth\n  Non-Rated = value for Measure period"),
      C(9, "Read\nQLen\nMax", 2, al_Right, 4, false, 10, L320::READQ_MAX.offset, L320::READQ_MAX.width, -1, 0, KavoShown::Raw, "Read Queue Length Max\n Maximum number of read requests queued to disk"),
      C(10, "Read\nBusy\nTime", 2, al_Right, 3, true, 31, L320::READ_BUSY_PCT.offset, L320::READ_BUSY_PCT.width, L320::READ_BUSY.offset, L320::READ_BUSY.width, KavoShown::Raw, "Read Busy Time\n Time spent Reading from the disk(zero for G_series)\n  Rated = Read Busy Time Percent\n  Non-Rated = value for Measure period"),
      C(11, "Write\nQTime", 2, al_Right, 3, true, 31, L320::WRITEQ_TIME_DEPTH.offset, L320::WRITEQ_TIME_DEPTH.width, L320::WRITEQ_TIME.offset, L320::WRITEQ_TIME.width, KavoShown::Raw, "Write Queue Time\n Time write requests were queued\n  Rated = Write Queue Depth\n  Non-Rated = value for Measure period"),
      C(12, "Write\nQLen\nMax", 2, al_Right, 4, false, 10, L320::WRITEQ_MAX.offset, L320::WRITEQ_MAX.width, -1, 0, KavoShown::Raw, "Write Queue Length Max\n Maximum number of write requests queued to disk"),
      C(13, "Write\nBusy\nTime", 2, al_Right, 3, true, 31, L320::WRITE_BUSY_PCT.offset, L320::WRITE_BUSY_PCT.width, L320::WRITE_BUSY.offset, L320::WRITE_BUSY.width, KavoShown::Raw, "Write Busy Time\n Time spent Writing to the disk(zero for G_series)\n  Rated = Write Busy Time Percent\n  Non-Rated = value for Measure period"),
      C(14, "Requests", 2, al_Right, 4, true, 31, L320::REQUESTS_RATE.offset, L320::REQUESTS_RATE.width, L320::REQUESTS.offset, L320::REQUESTS.width, KavoShown::Raw, "Requests\n Number of I/O requests received by the disk process\n  Rated = Requests per second\n  Non-Rated = value for Measure period"),
      C(15, "Request\nQueue\nTime", 2, al_Right, 3, true, 31, L320::REQUEST_QTIME_DEPTH.offset, L320::REQUEST_QTIME_DEPTH.width, L320::REQUEST_QTIME.offset, L320::REQUEST_QTIME.width, KavoShown::Raw, "Request Queue Time\n Amount of time requests spent in the disk process internal\n queue (also includes the processing of the request)\n  Rated = Queue Time Percent\n  Non-Rated = value for Measure period"),
      C(16, "Request\nQueue Len\nMaximum", 2, al_Right, 4, false, 5, L320::REQUEST_QMAX.offset, L320::REQUEST_QMAX.width, -1, 0, KavoShown::Raw, "Request Queue Length Max\n Maximum number of items on the disk process internal queue"),
      C(17, "DBIO\nReads", 2, al_Right, 4, true, 31, L320::DBIO_READS_RATE.offset, L320::DBIO_READS_RATE.width, L320::DBIO_READS.offset, L320::DBIO_READS.width, KavoShown::Raw, "DBIO Reads\n Number of Direct Bulk I/O Reads\n  Rated = Reads per second\n  Non-Rated = value for Measure period"),
      C(18, "DBIO\nWrites", 2, al_Right, 4, true, 31, L320::DBIO_WRITES_RATE.offset, L320::DBIO_WRITES_RATE.width, L320::DBIO_WRITES.offset, L320::DBIO_WRITES.width, KavoShown::Raw, "DBIO Writes\n Number of Direct Bulk I/O Writes\n  Rated = Writes per second\n  Non-Rated = value for Measure period"),
      C(19, "Disk\nCapacity\n(bytes)", 2, al_Right, 4, false, 19, L320::CAPACITY.offset, L320::CAPACITY.width, -1, 0, KavoShown::Raw, "Disk Capacity\n Disk volume capacity in bytes"),
      C(20, "Disk\nFree\nBytes", 2, al_Right, 4, false, 19, L320::FREE_BYTES.offset, L320::FREE_BYTES.width, -1, 0, KavoShown::Raw, "Disk Free Bytes\n Total free space in bytes"),
      C(21, "Disk\nFull\nPercent", 2, al_Right, 3, false, 3, -1, 0, -1, 0, KavoShown::None, "Disk Full Percent"),
      C(22, "Disk\nFull\nGauge            ", 5, al_Left, -2, false, 30, -1, 0, -1, 0, KavoShown::None, "Disk Full Percent Gauge"),
      C(23, "Free\nEntries", 2, al_Right, 3, false, 19, L320::FREE_ENTRIES.offset, L320::FREE_ENTRIES.width, -1, 0, KavoShown::Raw, "Free Entries\n Total DP2 free block entries\n (Internal Disk Process value)"),
      C(24, "Disk\nCPU,Pin", 2, al_Center, 5, false, 8, -1, 0, -1, 0, KavoShown::None, "Disk Process Cpu,Pin"),
      C(25, "Logical\nDevice\nNumber", 2, al_Right, 3, false, 5, L320::LDEV.offset, L320::LDEV.width, -1, 0, KavoShown::Raw, "Logical Device Number"),
      C(26, "Controller\nNumber", 2, al_Right, 3, false, 5, L320::CONTROLLER.offset, L320::CONTROLLER.width, -1, 0, KavoShown::Raw, "Controller Number"),
      C(27, "Unit\nNumber", 2, al_Right, 3, false, 5, L320::UNIT.offset, L320::UNIT.width, -1, 0, KavoShown::Raw, "Unit Number"),
      C(28, "Device\nType", 2, al_Right, 3, false, 5, L320::DEVICE_TYPE.offset, L320::DEVICE_TYPE.width, -1, 0, KavoShown::Raw, "Device Type Number"),
      C(29, "Device\nSubType", 2, al_Right, 3, false, 5, L320::DEVICE_SUBTYPE.offset, L320::DEVICE_SUBTYPE.width, -1, 0, KavoShown::Raw, "Device SubType Number"),
      C(30, "Device\nType\nDescription", 1, al_Left, 1, false, 40, L320::DEVICE_TEXT.offset, L320::DEVICE_TEXT.width, -1, 0, KavoShown::Raw, "Device Type Description"),
      C(31, "Disk\nProcess\nType", 2, al_Right, 3, false, 5, L320::DP_TYPE.offset, L320::DP_TYPE.width, -1, 0, KavoShown::Raw, "Disk Process Type"),
      C(32, "Disk\nSwaps", 2, al_Right, 4, true, 31, L320::SWAPS_RATE.offset, L320::SWAPS_RATE.width, L320::SWAPS.offset, L320::SWAPS.width, KavoShown::Raw, "Disk Swaps\n Number of swap operations performed for the memory manager\n  Rated = Swaps per second\n  Non-Rated = value for Measure period"),
      C(33, "Disk\nControl\nPoints", 2, al_Right, 4, true, 31, L320::CONTROL_POINTS_RATE.offset, L320::CONTROL_POINTS_RATE.width, L320::CONTROL_POINTS.offset, L320::CONTROL_POINTS.width, KavoShown::Raw, "Disk Control Points\n Number of times the disk process write a TMF control\n point record to its audit trail file\n  Rated = Disk Control Points per second\n  Non-Rated = value for Measure period"),
      C(34, "Disk\nControl\nWrites", 2, al_Right, 4, true, 31, L320::CONTROL_WRITES_RATE.offset, L320::CONTROL_WRITES_RATE.width, L320::CONTROL_WRITES.offset, L320::CONTROL_WRITES.width, KavoShown::Raw, "Disk Control Writes\n Number of times the disk process write a TMF control\n point record to its audit trail file\n  Rated = Disk Control Writes per second\n  Non-Rated = value for Measure period"),
      C(35, "Free\nSpace\nI/Os", 2, al_Right, 4, true, 31, L320::FREESPACE_IOS_RATE.offset, L320::FREESPACE_IOS_RATE.width, L320::FREESPACE_IOS.offset, L320::FREESPACE_IOS.width, KavoShown::Raw, "Free Space I/Os\n Number of I/O operations to the free space table\n  Rated = I/Os per second\n  Non-Rated = value for Measure period"),
      C(36, "Requests\nBlocked", 2, al_Right, 4, true, 31, L320::REQUESTS_BLOCKED_RATE.offset, L320::REQUESTS_BLOCKED_RATE.width, L320::REQUESTS_BLOCKED.offset, L320::REQUESTS_BLOCKED.width, KavoShown::Raw, "Requests Blocked\n Number of times an operation had to wait because the\n requested file or record was already locked\n  Rated = Requests per second\n  Non-Rated = value for Measure period"),
      C(37, "Device\nChannel\nNumber", 2, al_Right, 3, false, 5, L320::CHANNEL.offset, L320::CHANNEL.width, -1, 0, KavoShown::Raw, "Channel number of the device (D series)"),
      C(38, "Servernet\nAccess\nPath", 1, al_Left, 1, false, 5, L320::SN_PATH.offset, L320::SN_PATH.width, -1, 0, KavoShown::Raw, "Current access path (G series)"),
      C(39, "Volume\nSemaphore\nQTime", 2, al_Right, 4, true, 31, L320::VSEM_QTIME_DEPTH.offset, L320::VSEM_QTIME_DEPTH.width, L320::VSEM_QTIME.offset, L320::VSEM_QTIME.width, KavoShown::Raw, "Volume Semaphore Queue Time\n Amount of time requests spent waiting for the volume semaphore\n (under normal conditions this value should  be close to zero)\n  Rated = Volume Semaphore Qtime Percent\n  Non-Rated = value for Measure period"),
      C(40, "Volume\nSemaphore\nQTime(max)", 2, al_Right, 3, false, 10, L320::VSEM_QMAX.offset, L320::VSEM_QMAX.width, -1, 0, KavoShown::Raw, "Volume Semaphore Queue Time Max\n Maximum number of requests that spent waiting for the\n the volume semaphore"),
      C(41, "Storage\nPool\nName", 1, al_Left, 1, false, 8, L320::STORAGE_POOL.offset, L320::STORAGE_POOL.width, -1, 0, KavoShown::Raw, "Storage Pool Name\n Name of the storage management foundation (SMF)\n pool this disk is assigned"),
      C(42, "Logical\nConfig\nName", 1, al_Left, 1, false, 64, L320::LOGICAL_CONFIG.offset, L320::LOGICAL_CONFIG.width, -1, 0, KavoShown::Raw, "Logical Config Name\n Logical name associated with this physical disk\n (system configuration database)"),
      C(43, "Logical\nAdapter\nName", 1, al_Left, 1, false, 64, L320::LOGICAL_ADAPTER.offset, L320::LOGICAL_ADAPTER.width, -1, 0, KavoShown::Raw, "Logical Adapter Name\n Logical name associated with the adapter in which the SAC\n resides (system configuration database)"),
      C(44, "Logical\nSAC\nName", 1, al_Left, 1, false, 64, L320::LOGICAL_SAC.offset, L320::LOGICAL_SAC.width, -1, 0, KavoShown::Raw, "Logical SAC Name\nLogical name associated with the SAC used in this path to\n the physical volume (system configuration database)"),
      C(45, "Servernet\nLocation\nGrp:Mod:Slot", 1, al_Left, 1, false, 30, -1, 0, -1, 0, KavoShown::None, "ServerNet physical location (Group:Module:Slot)"),
      C(46, "SCSI\nPort\nId", 2, al_Right, 3, false, 19, L320::SCSI_PORT.offset, L320::SCSI_PORT.width, -1, 0, KavoShown::Raw, "SCSI port identifier"),
      C(47, "Deferral\nRequests", 2, al_Right, 4, true, 31, L320::DEFERRALS_RATE.offset, L320::DEFERRALS_RATE.width, L320::DEFERRALS.offset, L320::DEFERRALS.width, KavoShown::Raw, "Deferral Requests\n Number of requests received by the disk process that are\n subject to deferral\n  Rated = Requests per second\n  Non-Rated = value for Measure period"),
      C(48, "Deferral\nRequests\nQTime", 2, al_Right, 3, true, 31, L320::DEFERRAL_QTIME_DEPTH.offset, L320::DEFERRAL_QTIME_DEPTH.width, L320::DEFERRAL_QTIME.offset, L320::DEFERRAL_QTIME.width, KavoShown::Raw, "Deferral Request Queue Time\n Amount of time that requests subject to deferral spent\n on the disk process internal queue\n  Rated = Deferral Requests Queue Time Percent\n  Non-Rated = value for Measure period"),
      C(49, "Deferral\nRequests\nQLen", 2, al_Right, 4, false, 10, L320::DEFERRAL_QMAX.offset, L320::DEFERRAL_QMAX.width, -1, 0, KavoShown::Raw, "Deferral Request Queue Max\n Maximum number of requests on the disk process internal queue"),
      C(50, "Deferred\nQTime", 2, al_Right, 3, true, 31, L320::DEFERRED_QTIME_DEPTH.offset, L320::DEFERRED_QTIME_DEPTH.width, L320::DEFERRED_QTIME.offset, L320::DEFERRED_QTIME.width, KavoShown::Raw, "Deferred Queue Time\n Amount of time that requests subject to deferral spent deferred\n  Rated = Deferral Queue Time Percent\n  Non-Rated = value for Measure period"),
      C(51, "Deferred\nQLen\nMax", 2, al_Right, 4, false, 10, L320::DEFERRED_QMAX.offset, L320::DEFERRED_QMAX.width, -1, 0, KavoShown::Raw, "Deferred Queue Length Max\n Maximum number of items in the deferred queue"),
      C(52, "Cache\nKBytes\nAllocated", 2, al_Right, 4, false, 19, L320::CACHE_KB.offset, L320::CACHE_KB.width, -1, 0, KavoShown::Raw, "Total Kbytes allocated to cache"),
      C(53, "512 bytes\nBlocks\nAllocated", 2, al_Right, 4, false, 19, L320::CACHE_ALLOCATED.at(0), L320::CACHE_ALLOCATED.width, -1, 0, KavoShown::Raw, "512 Byte blocks Allocated\n 512 Byte block cache\n Number of Cache Blocks Allocated"),
      C(54, "512 bytes\nBlocks\nIn Use", 2, al_Right, 4, false, 19, L320::CACHE_IN_USE.at(0), L320::CACHE_IN_USE.width, -1, 0, KavoShown::Raw, "512 Byte blocks in use\n 512 Byte block cache\n Number of Cache Blocks In Use"),
      C(55, "512 bytes\nBlocks\nDirty", 2, al_Right, 3, true, 20, L320::CACHE_DIRTY_PCT.at(0), L320::CACHE_DIRTY_PCT.width, L320::CACHE_DIRTY_AVG.at(0), L320::CACHE_DIRTY_AVG.width, KavoShown::Raw, "512 Byte blocks Dirty\n 512 Byte block cache\n Percentage of cache blocks that contain data\n that must be written to disk\n  Rated = 512 blocks Dirty Percent\n  Non-Rated = value for Measure period"),
      C(56, "512 bytes\nCache\nCalls", 2, al_Right, 3, true, 20, L320::CACHE_CALLS_RATE.at(0), L320::CACHE_CALLS_RATE.width, L320::CACHE_CALLS.at(0), L320::CACHE_CALLS.width, KavoShown::Raw, "512 Byte Cache Calls\n 512 Byte block cache\n Total number of cache reads and cache writes\n  Rated = Calls per second\n  Non-Rated = value for Measure period"),
      C(57, "512 bytes\nCache\nHits", 2, al_Right, 3, true, 20, L320::CACHE_HITS_PCT.at(0), L320::CACHE_HITS_PCT.width, L320::CACHE_HITS.at(0), L320::CACHE_HITS.width, KavoShown::Raw, "512 Byte Cache Hits\n 512 Byte block cache\n Percentage of cache reads that found\n the needed data in cache memory\n  Rated = 512 Cache Hits Percent\n  Non-Rated = value for Measure period"),
      C(58, "512 bytes\nCache\nMisses", 2, al_Right, 3, true, 20, L320::CACHE_MISSES_PCT.at(0), L320::CACHE_MISSES_PCT.width, L320::CACHE_MISSES.at(0), L320::CACHE_MISSES.width, KavoShown::Raw, "512 Byte Cache Misses\n 512 Byte block cache\n Percentage of cache reads when the\n needed data was not in cache memory\n  Rated = 512 Cache Misses Percent\n  Non-Rated = value for Measure period"),
      C(59, "512 bytes\nCache\nWrite Dirty", 2, al_Right, 3, true, 20, L320::WRITE_DIRTY_PCT.at(0), L320::WRITE_DIRTY_PCT.width, L320::WRITE_DIRTY.at(0), L320::WRITE_DIRTY.width, KavoShown::Raw, "512 Byte Cache Write Dirty\n 512 Byte block cache\n Percentage of cache writes where new data was\n inserted into a block and the block was\n already in cache memory and already had changed data\n  Rated = 512 Cache Write Dirty Percent\n  Non-Rated = value for Measure period"),
      C(60, "512 bytes\nCache\nWrite Clean", 2, al_Right, 3, true, 20, L320::WRITE_CLEAN_PCT.at(0), L320::WRITE_CLEAN_PCT.width, L320::WRITE_CLEAN.at(0), L320::WRITE_CLEAN.width, KavoShown::Raw, "512 Byte Cache Write Clean\n 512 Byte block cache\n Percentage of cache writes where new data was\n inserted into a block and the block was\n already in cache memory but had no changes\n  Rated = 512 Cache Write Clean Percent\n  Non-Rated = value for Measure period"),
      C(61, "512 bytes\nCache\nWrite Misses", 2, al_Right, 3, true, 20, L320::WRITE_MISSES_PCT.at(0), L320::WRITE_MISSES_PCT.width, L320::WRITE_MISSES.at(0), L320::WRITE_MISSES.width, KavoShown::Raw, "512 Byte Cache Write Misses\n 512 Byte block cache\n Percentage of cache writes where new data\n was inserted into a block and the block\n was not in cache memory\n  Rated = 512 Cache Write Misses Percent\n  Non-Rated = value for Measure period"),
      C(62, "512 bytes\nCache\nFaults", 2, al_Right, 4, true, 20, L320::CACHE_FAULTS_RATE.at(0), L320::CACHE_FAULTS_RATE.width, L320::CACHE_FAULTS.at(0), L320::CACHE_FAULTS.width, KavoShown::Raw, "512 Byte Cache Faults\n 512 Byte block cache\n Number of times a cache block was removed\n due to limited cpu memory space\n  Rated = Faults per second\n  Non-Rated = value for Measure period"),
      C(63, "512 bytes\nAudit\nForces", 2, al_Right, 4, true, 20, L320::AUDIT_FORCES_RATE.at(0), L320::AUDIT_FORCES_RATE.width, L320::AUDIT_FORCES.at(0), L320::AUDIT_FORCES.width, KavoShown::Raw, "512 Byte Audit Forces\n 512 Byte block cache\n Number of times an audited dirty block required an\n audit trail write to disk to make room for a new\n block to be read from disk\n  Rated = Forces per second\n  Non-Rated = value for Measure period"),
      C(64, "512 bytes\nBlock\nSplits", 2, al_Right, 4, true, 20, L320::BLOCK_SPLITS_RATE.at(0), L320::BLOCK_SPLITS_RATE.width, L320::BLOCK_SPLITS.at(0), L320::BLOCK_SPLITS.width, KavoShown::Raw, "512 Byte Block Splits\n 512 Byte block cache\n Number of times an block has been split\n  Rated = Splits per second\n  Non-Rated = value for Measure period"),
      C(65, "1 Kbytes\nBlocks\nAllocated", 2, al_Right, 4, false, 19, L320::CACHE_ALLOCATED.at(1), L320::CACHE_ALLOCATED.width, -1, 0, KavoShown::Raw, "1 Kbytes blocks Allocated\n 1 Kbytes block cache\n Number of Cache Blocks Allocated"),
      C(66, "1 Kbytes\nBlocks\nIn Use", 2, al_Right, 4, false, 19, L320::CACHE_IN_USE.at(1), L320::CACHE_IN_USE.width, -1, 0, KavoShown::Raw, "1 Kbytes blocks in use\n 1 Kbytes block cache\n Number of Cache Blocks In Use"),
      C(67, "1 Kbytes\nBlocks\nDirty", 2, al_Right, 3, true, 20, L320::CACHE_DIRTY_PCT.at(1), L320::CACHE_DIRTY_PCT.width, L320::CACHE_DIRTY_AVG.at(1), L320::CACHE_DIRTY_AVG.width, KavoShown::Raw, "1 Kbytes blocks Dirty\n 1 Kbytes block cache\n Percentage of cache blocks that contain data\n that must be written to disk\n  Rated = 1K blocks Dirty Percent\n  Non-Rated = value for Measure period"),
      C(68, "1 Kbytes\nCache\nCalls", 2, al_Right, 4, true, 20, L320::CACHE_CALLS_RATE.at(1), L320::CACHE_CALLS_RATE.width, L320::CACHE_CALLS.at(1), L320::CACHE_CALLS.width, KavoShown::Raw, "1 Kbytes Cache Calls\n 1 Kbytes block cache\n Total number of cache reads and cache writes\n  Rated = Calls per second\n  Non-Rated = value for Measure period"),
      C(69, "1 Kbytes\nCache\nHits", 2, al_Right, 3, true, 20, L320::CACHE_HITS_PCT.at(1), L320::CACHE_HITS_PCT.width, L320::CACHE_HITS.at(1), L320::CACHE_HITS.width, KavoShown::Raw, "1 Kbytes Cache Hits\n 1 Kbytes block cache\n Percentage of cache reads that found\n the needed data in cache memory\n  Rated = 1K Cache Hits Percent\n  Non-Rated = value for Measure period"),
      C(70, "1 Kbytes\nCache\nMisses", 2, al_Right, 3, true, 20, L320::CACHE_MISSES_PCT.at(1), L320::CACHE_MISSES_PCT.width, L320::CACHE_MISSES.at(1), L320::CACHE_MISSES.width, KavoShown::Raw, "1 Kbytes Cache Misses\n 1 Kbytes block cache\n Percentage of cache reads when the\n needed data was not in cache memory\n  Rated = 1K Cache Misses Percent\n  Non-Rated = value for Measure period"),
      C(71, "1 Kbytes\nCache\nWrite Dirty", 2, al_Right, 3, true, 20, L320::WRITE_DIRTY_PCT.at(1), L320::WRITE_DIRTY_PCT.width, L320::WRITE_DIRTY.at(1), L320::WRITE_DIRTY.width, KavoShown::Raw, "1 Kbytes Cache Write Dirty\n 1 Kbytes block cache\n Percentage of cache writes where new data was\n inserted into a block and the block was\n already in cache memory and already had changed data\n  Rated = 1K Cache Write Dirty Percent\n  Non-Rated = value for Measure period"),
      C(72, "1 Kbytes\nCache\nWrite Clean", 2, al_Right, 3, true, 20, L320::WRITE_CLEAN_PCT.at(1), L320::WRITE_CLEAN_PCT.width, L320::WRITE_CLEAN.at(1), L320::WRITE_CLEAN.width, KavoShown::Raw, "1 Kbytes Cache Write Clean\n 1 Kbytes block cache\n Percentage of cache writes where new data was\n inserted into a block and the block was\n already in cache memory but had no changes\n  Rated = 1K Cache Write Clean Percent\n  Non-Rated = value for Measure period"),
      C(73, "1 Kbytes\nCache\nWrite Misses", 2, al_Right, 3, true, 20, L320::WRITE_MISSES_PCT.at(1), L320::WRITE_MISSES_PCT.width, L320::WRITE_MISSES.at(1), L320::WRITE_MISSES.width, KavoShown::Raw, "1 Kbytes Cache Write Misses\n 1 Kbytes block cache\n Percentage of cache writes where new data\n was inserted into a block and the block\n was not in cache memory\n  Rated = 1K Cache Write Misses Percent\n  Non-Rated = value for Measure period"),
      C(74, "1 Kbytes\nCache\nFaults", 2, al_Right, 4, true, 20, L320::CACHE_FAULTS_RATE.at(1), L320::CACHE_FAULTS_RATE.width, L320::CACHE_FAULTS.at(1), L320::CACHE_FAULTS.width, KavoShown::Raw, "1 Kbytes Cache Faults\n 1 Kbytes block cache\n Number of times a cache block was removed\n due to limited cpu memory space\n  Rated = Faults per second\n  Non-Rated = value for Measure period"),
      C(75, "1 Kbytes\nAudit\nForces", 2, al_Right, 4, true, 20, L320::AUDIT_FORCES_RATE.at(1), L320::AUDIT_FORCES_RATE.width, L320::AUDIT_FORCES.at(1), L320::AUDIT_FORCES.width, KavoShown::Raw, "1 Kbytes Audit Forces\n 1 Kbytes block cache\n Number of times an audited dirty block required an\n audit trail write to disk to make room for a new\n block to be read from disk\n  Rated = Forces per second\n  Non-Rated = value for Measure period"),
      C(76, "1 Kbytes\nBlock\nSplits", 2, al_Right, 4, true, 20, L320::BLOCK_SPLITS_RATE.at(1), L320::BLOCK_SPLITS_RATE.width, L320::BLOCK_SPLITS.at(1), L320::BLOCK_SPLITS.width, KavoShown::Raw, "1 Kbytes Block Splits\n 1 Kbytes block cache\n Number of times an block has been split\n  Rated = Splits per second\n  Non-Rated = value for Measure period"),
      C(77, "2 Kbytes\nBlocks\nAllocated", 2, al_Right, 4, false, 19, L320::CACHE_ALLOCATED.at(2), L320::CACHE_ALLOCATED.width, -1, 0, KavoShown::Raw, "2 Kbytes blocks Allocated\n 2 Kbytes block cache\n Number of Cache Blocks Allocated"),
      C(78, "2 Kbytes\nBlocks\nIn Use", 2, al_Right, 4, false, 19, L320::CACHE_IN_USE.at(2), L320::CACHE_IN_USE.width, -1, 0, KavoShown::Raw, "2 Kbytes blocks in use\n 2 Kbytes block cache\n Number of Cache Blocks In Use"),
      C(79, "2 Kbytes\nBlocks\nDirty", 2, al_Right, 3, true, 20, L320::CACHE_DIRTY_PCT.at(2), L320::CACHE_DIRTY_PCT.width, L320::CACHE_DIRTY_AVG.at(2), L320::CACHE_DIRTY_AVG.width, KavoShown::Raw, "2 Kbytes blocks Dirty\n 2 Kbytes block cache\n Percentage of cache blocks that contain data\n that must be written to disk\n  Rated = 2K blocks Dirty Percent\n  Non-Rated = value for Measure period"),
      C(80, "2 Kbytes\nCache\nCalls", 2, al_Right, 4, true, 20, L320::CACHE_CALLS_RATE.at(2), L320::CACHE_CALLS_RATE.width, L320::CACHE_CALLS.at(2), L320::CACHE_CALLS.width, KavoShown::Raw, "2 Kbytes Cache Calls\n 2 Kbytes block cache\n Total number of cache reads and cache writes\n  Rated = Calls per second\n  Non-Rated = value for Measure period"),
      C(81, "2 Kbytes\nCache\nHits", 2, al_Right, 3, true, 20, L320::CACHE_HITS_PCT.at(2), L320::CACHE_HITS_PCT.width, L320::CACHE_HITS.at(2), L320::CACHE_HITS.width, KavoShown::Raw, "2 Kbytes Cache Hits\n 2 Kbytes block cache\n Percentage of cache reads that found\n the needed data in cache memory\n  Rated = 2K Cache Hits Percent\n  Non-Rated = value for Measure period"),
      C(82, "2 Kbytes\nCache\nMisses", 2, al_Right, 3, true, 20, L320::CACHE_MISSES_PCT.at(2), L320::CACHE_MISSES_PCT.width, L320::CACHE_MISSES.at(2), L320::CACHE_MISSES.width, KavoShown::Raw, "2 Kbytes Cache Misses\n 2 Kbytes block cache\n Percentage of cache reads when the\n needed data was not in cache memory\n  Rated = 2K Cache Misses Percent\n  Non-Rated = value for Measure period"),
      C(83, "2 Kbytes\nCache\nWrite Dirty", 2, al_Right, 3, true, 20, L320::WRITE_DIRTY_PCT.at(2), L320::WRITE_DIRTY_PCT.width, L320::WRITE_DIRTY.at(2), L320::WRITE_DIRTY.width, KavoShown::Raw, "2 Kbytes Cache Write Dirty\n 2 Kbytes block cache\n Percentage of cache writes where new data was\n inserted into a block and the block was\n already in cache memory and already had changed data\n  Rated = 2K Cache Write Dirty Percent\n  Non-Rated = value for Measure period"),
      C(84, "2 Kbytes\nCache\nWrite Clean", 2, al_Right, 3, true, 20, L320::WRITE_CLEAN_PCT.at(2), L320::WRITE_CLEAN_PCT.width, L320::WRITE_CLEAN.at(2), L320::WRITE_CLEAN.width, KavoShown::Raw, "2 Kbytes Cache Write Clean\n 2 Kbytes block cache\n Percentage of cache writes where new data was\n inserted into a block and the block was\n already in cache memory but had no changes\n  Rated = 2K Cache Write Clean Percent\n  Non-Rated = value for Measure period"),
      C(85, "2 Kbytes\nCache\nWrite Misses", 2, al_Right, 3, true, 20, L320::WRITE_MISSES_PCT.at(2), L320::WRITE_MISSES_PCT.width, L320::WRITE_MISSES.at(2), L320::WRITE_MISSES.width, KavoShown::Raw, "2 Kbytes Cache Write Misses\n 2 Kbytes block cache\n Percentage of cache writes where new data\n was inserted into a block and the block\n was not in cache memory\n  Rated = 2K Cache Write Misses Percent\n  Non-Rated = value for Measure period"),
      C(86, "2 Kbytes\nCache\nFaults", 2, al_Right, 4, true, 20, L320::CACHE_FAULTS_RATE.at(2), L320::CACHE_FAULTS_RATE.width, L320::CACHE_FAULTS.at(2), L320::CACHE_FAULTS.width, KavoShown::Raw, "2 Kbytes Cache Faults\n 2 Kbytes block cache\n Number of times a cache block was removed\n due to limited cpu memory space\n  Rated = Faults per second\n  Non-Rated = value for Measure period"),
      C(87, "2 Kbytes\nAudit\nForces", 2, al_Right, 4, true, 20, L320::AUDIT_FORCES_RATE.at(2), L320::AUDIT_FORCES_RATE.width, L320::AUDIT_FORCES.at(2), L320::AUDIT_FORCES.width, KavoShown::Raw, "2 Kbytes Audit Forces\n 2 Kbytes block cache\n Number of times an audited dirty block required an\n audit trail write to disk to make room for a new\n block to be read from disk\n  Rated = Forces per second\n  Non-Rated = value for Measure period"),
      C(88, "2 Kbytes\nBlock\nSplits", 2, al_Right, 4, true, 20, L320::BLOCK_SPLITS_RATE.at(2), L320::BLOCK_SPLITS_RATE.width, L320::BLOCK_SPLITS.at(2), L320::BLOCK_SPLITS.width, KavoShown::Raw, "2 Kbytes Block Splits\n 2 Kbytes block cache\n Number of times an block has been split\n  Rated = Splits per second\n  Non-Rated = value for Measure period"),
      C(89, "4 Kbytes\nBlocks\nAllocated", 2, al_Right, 4, false, 19, L320::CACHE_ALLOCATED.at(3), L320::CACHE_ALLOCATED.width, -1, 0, KavoShown::Raw, "4 Kbytes blocks Allocated\n 4 Kbytes block cache\n Number of Cache Blocks Allocated"),
      C(90, "4 Kbytes\nBlocks\nIn Use", 2, al_Right, 4, false, 19, L320::CACHE_IN_USE.at(3), L320::CACHE_IN_USE.width, -1, 0, KavoShown::Raw, "4 Kbytes blocks in use\n 4 Kbytes block cache\n Number of Cache Blocks In Use"),
      C(91, "4 Kbytes\nBlocks\nDirty", 2, al_Right, 3, true, 20, L320::CACHE_DIRTY_PCT.at(3), L320::CACHE_DIRTY_PCT.width, L320::CACHE_DIRTY_AVG.at(3), L320::CACHE_DIRTY_AVG.width, KavoShown::Raw, "4 Kbytes blocks Dirty\n 4 Kbytes block cache\n Percentage of cache blocks that contain data\n that must be written to disk\n  Rated = 4K blocks Dirty Percent\n  Non-Rated = value for Measure period"),
      C(92, "4 Kbytes\nCache\nCalls", 2, al_Right, 4, true, 20, L320::CACHE_CALLS_RATE.at(3), L320::CACHE_CALLS_RATE.width, L320::CACHE_CALLS.at(3), L320::CACHE_CALLS.width, KavoShown::Raw, "4 Kbytes Cache Calls\n 4 Kbytes block cache\n Total number of cache reads and cache writes\n  Rated = Calls per second\n  Non-Rated = value for Measure period"),
      C(93, "4 Kbytes\nCache\nHits", 2, al_Right, 3, true, 20, L320::CACHE_HITS_PCT.at(3), L320::CACHE_HITS_PCT.width, L320::CACHE_HITS.at(3), L320::CACHE_HITS.width, KavoShown::Raw, "4 Kbytes Cache Hits\n 4 Kbytes block cache\n Percentage of cache reads that found\n the needed data in cache memory\n  Rated = 4K Cache Hits Percent\n  Non-Rated = value for Measure period"),
      C(94, "4 Kbytes\nCache\nMisses", 2, al_Right, 3, true, 20, L320::CACHE_MISSES_PCT.at(3), L320::CACHE_MISSES_PCT.width, L320::CACHE_MISSES.at(3), L320::CACHE_MISSES.width, KavoShown::Raw, "4 Kbytes Cache Misses\n 4 Kbytes block cache\n Percentage of cache reads when the\n needed data was not in cache memory\n  Rated = 4K Cache Misses Percent\n  Non-Rated = value for Measure period"),
      C(95, "4 Kbytes\nCache\nWrite Dirty", 2, al_Right, 3, true, 20, L320::WRITE_DIRTY_PCT.at(3), L320::WRITE_DIRTY_PCT.width, L320::WRITE_DIRTY.at(3), L320::WRITE_DIRTY.width, KavoShown::Raw, "4 Kbytes Cache Write Dirty\n 4 Kbytes block cache\n Percentage of cache writes where new data was\n inserted into a block and the block was\n already in cache memory and already had changed data\n  Rated = 4K Cache Write Dirty Percent\n  Non-Rated = value for Measure period"),
      C(96, "4 Kbytes\nCache\nWrite Clean", 2, al_Right, 3, true, 20, L320::WRITE_CLEAN_PCT.at(3), L320::WRITE_CLEAN_PCT.width, L320::WRITE_CLEAN.at(3), L320::WRITE_CLEAN.width, KavoShown::Raw, "4 Kbytes Cache Write Clean\n 4 Kbytes block cache\n Percentage of cache writes where new data was\n inserted into a block and the block was\n already in cache memory but had no changes\n  Rated = 4K Cache Write Clean Percent\n  Non-Rated = value for Measure period"),
      C(97, "4 Kbytes\nCache\nWrite Misses", 2, al_Right, 3, true, 20, L320::WRITE_MISSES_PCT.at(3), L320::WRITE_MISSES_PCT.width, L320::WRITE_MISSES.at(3), L320::WRITE_MISSES.width, KavoShown::Raw, "4 Kbytes Cache Write Misses\n 4 Kbytes block cache\n Percentage of cache writes where new data\n was inserted into a block and the block\n was not in cache memory\n  Rated = 4K Cache Write Misses Percent\n  Non-Rated = value for Measure period"),
      C(98, "4 Kbytes\nCache\nFaults", 2, al_Right, 4, true, 20, L320::CACHE_FAULTS_RATE.at(3), L320::CACHE_FAULTS_RATE.width, L320::CACHE_FAULTS.at(3), L320::CACHE_FAULTS.width, KavoShown::Raw, "4 Kbytes Cache Faults\n 4 Kbytes block cache\n Number of times a cache block was removed\n due to limited cpu memory space\n  Rated = Faults per second\n  Non-Rated = value for Measure period"),
      C(99, "4 Kbytes\nAudit\nForces", 2, al_Right, 4, true, 20, L320::AUDIT_FORCES_RATE.at(3), L320::AUDIT_FORCES_RATE.width, L320::AUDIT_FORCES.at(3), L320::AUDIT_FORCES.width, KavoShown::Raw, "4 Kbytes Audi Forces\n 4 Kbytes block cache\n Number of times an audited dirty block required an\n audit trail write to disk to make room for a new\n block to be read from disk\n  Rated = Forces per second\n  Non-Rated = value for Measure period"),
      C(100, "4 Kbytes\nBlock\nSplits", 2, al_Right, 4, true, 20, L320::BLOCK_SPLITS_RATE.at(3), L320::BLOCK_SPLITS_RATE.width, L320::BLOCK_SPLITS.at(3), L320::BLOCK_SPLITS.width, KavoShown::Raw, "4 Kbytes Block Splits\n 4 Kbytes block cache\n Number of times an block has been split\n  Rated = Splits per second\n  Non-Rated = value for Measure period"),
      C(101, "Measure\nWindow\nSize", 2, al_Right, 3, false, 20, L320::WINDOW_SIZE.offset, L320::WINDOW_SIZE.width, -1, 0, KavoShown::Raw, "Measure Window Size in seconds"),
  };
}

// Column set of the DiskFile Entity record (layout L321), ids 0 to 37 in list order. Each column
// reads its text directly from the record, so this set needs no WithComputed step. It also has no
// counterpart for the Process Detail grids and is used by the DF kind alone.
std::vector<KavoColumnRow> DfColumns() {
  // Most paired columns show a per-second rate first, but two do not: column 14 puts the queue
  // depth first, which its hint calls current opens, and column 16 puts the average wait first,
  // which is the lock wait time divided by the blocked requests. Columns 31 and 37 read the same
  // OSS_PATH_NAME field; 31 is the shortened form for display and 37 the long form, which
  // KavoFilesKindRows marks as internal. A change to the field must be made in both rows.
  return {
      C(0, "File\nName", 1, al_Left, 1, false, 47, L321::FILE_NAME.offset, L321::FILE_NAME.width, -1, 0, KavoShown::Raw, "File Name"),
      C(1, "File\nSize\n(EOF)", 2, al_Right, 4, false, 19, L321::FILE_SIZE.offset, L321::FILE_SIZE.width, -1, 0, KavoShown::Raw, "File Size (EOF)"),
      C(2, "File\nType\nDescription", 1, al_Left, 1, false, 20, L321::FILE_TYPE_DESCRIPTION.offset, L321::FILE_TYPE_DESCRIPTION.width, -1, 0, KavoShown::Raw, "File Type (ascii description)"),
      C(3, "File\nCode", 2, al_Right, 3, false, 5, L321::FILE_CODE.offset, L321::FILE_CODE.width, -1, 0, KavoShown::Raw, "File Code\n 100 = executable (16bit)\n 101 = edit file\n 130 = Inspect save file\n 175 = Measure data file\n 550-599 = NonStopSQL files\n 700 = executable (MIPS)\n 800 = executable (INTEL)\n 843 = EMS logger file"),
      C(4, "Requests", 2, al_Right, 4, true, 20, L321::REQUESTS_RATE.offset, L321::REQUESTS_RATE.width, L321::REQUESTS.offset, L321::REQUESTS.width, KavoShown::Raw, "Number of Requests against file\n  Rated = Requests per second\n  Non-Rated = value for Measure period"),
      C(5, "Driver\nInput\nCalls", 2, al_Right, 4, true, 20, L321::DRIVER_INPUT_CALLS_RATE.offset, L321::DRIVER_INPUT_CALLS_RATE.width, L321::DRIVER_INPUT_CALLS.offset, L321::DRIVER_INPUT_CALLS.width, KavoShown::Raw, "Driver Input Calls\n Number of Read operations including cache hits\n  Rated = Reads per second\n  Non-Rated = value for Measure period"),
      C(6, "Driver\nOutput\nCalls", 2, al_Right, 4, true, 20, L321::DRIVER_OUTPUT_CALLS_RATE.offset, L321::DRIVER_OUTPUT_CALLS_RATE.width, L321::DRIVER_OUTPUT_CALLS.offset, L321::DRIVER_OUTPUT_CALLS.width, KavoShown::Raw, "Driver Output Calls\n Number of Write operations including cache hits\n  Rated = Writes per second\n  Non-Rated = value for Measure period"),
      C(7, "Cache\nRead\nHits", 2, al_Right, 4, true, 20, L321::CACHE_READ_HITS_RATE.offset, L321::CACHE_READ_HITS_RATE.width, L321::CACHE_READ_HITS.offset, L321::CACHE_READ_HITS.width, KavoShown::Raw, "Cache Read Hits\n Number of times a Read found the required block\n in cache which saves a disk I/O\n  Rated = Reads per second\n  Non-Rated = value for Measure period"),
      C(8, "Cache\nWrite\nHits", 2, al_Right, 4, true, 20, L321::CACHE_WRITE_HITS_RATE.offset, L321::CACHE_WRITE_HITS_RATE.width, L321::CACHE_WRITE_HITS.offset, L321::CACHE_WRITE_HITS.width, KavoShown::Raw, "Cache Write Hits\n Number of times a Write found the required block\n in cache which saves a disk read I/O\n  Rated = Writes per second\n  Non-Rated = value for Measure period"),
      C(9, "Cache\nWrite\nCleans", 2, al_Right, 4, true, 20, L321::CACHE_WRITE_CLEANS_RATE.offset, L321::CACHE_WRITE_CLEANS_RATE.width, L321::CACHE_WRITE_CLEANS.offset, L321::CACHE_WRITE_CLEANS.width, KavoShown::Raw, "Cache Write Cleans\n Number of times a Write avoided a read as the disk\n block was already in cache\n  Rated = Writes per second\n  Non-Rated = value for Measure period"),
      C(10, "Block\nSplits", 2, al_Right, 4, true, 20, L321::BLOCK_SPLITS_RATE.offset, L321::BLOCK_SPLITS_RATE.width, L321::BLOCK_SPLITS.offset, L321::BLOCK_SPLITS.width, KavoShown::Raw, "Block Splits\n  Rated = Splits per second\n  Non-Rated = value for Measure period"),
      C(11, "DBIO\nReads", 2, al_Right, 4, true, 20, L321::DBIO_READS_RATE.offset, L321::DBIO_READS_RATE.width, L321::DBIO_READS.offset, L321::DBIO_READS.width, KavoShown::Raw, "DBIO Reads\n Number of Direct Bulk I/O Reads\n  Rated = Reads per second\n  Non-Rated = value for Measure period"),
      C(12, "DBIO\nWrites", 2, al_Right, 4, true, 20, L321::DBIO_WRITES_RATE.offset, L321::DBIO_WRITES_RATE.width, L321::DBIO_WRITES.offset, L321::DBIO_WRITES.width, KavoShown::Raw, "DBIO Writes\n Number of Direct Bulk I/O Writes\n  Rated = Writes per second\n  Non-Rated = value for Measure period"),
      C(13, "Trans\nOpens", 2, al_Right, 4, true, 20, L321::TRANSACTION_OPENS_RATE.offset, L321::TRANSACTION_OPENS_RATE.width, L321::TRANSACTION_OPENS.offset, L321::TRANSACTION_OPENS.width, KavoShown::Raw, "Transactio Opens\n Opens that occured during the Measure period\n  Rated = Opens per second\n  Non-Rated = value for Measure period"),
      C(14, "Open\nQTime", 2, al_Right, 4, true, 20, L321::OPEN_QUEUE_TIME_DEPTH.offset, L321::OPEN_QUEUE_TIME_DEPTH.width, L321::OPEN_QUEUE_TIME.offset, L321::OPEN_QUEUE_TIME.width, KavoShown::Raw, "Queue Time of all file opens\n  Rated = Current Opens\n  Non-Rated = Open Time"),
      C(15, "Requests\nBlocked", 2, al_Right, 4, true, 20, L321::REQUESTS_BLOCKED_RATE.offset, L321::REQUESTS_BLOCKED_RATE.width, L321::REQUESTS_BLOCKED.offset, L321::REQUESTS_BLOCKED.width, KavoShown::Raw, "Requests Blocked\n Number of times an I/O operation had to wait\n because the requested file or record was locked\n LOCKWAITS is another term for this counter\n  Rated = LOCKWAITS per second\n  Non-Rated = value for Measure period"),
      C(16, "Lock\nWait\nTime", 2, al_Right, 4, true, 20, L321::LOCK_WAIT_TIME_AVG.offset, L321::LOCK_WAIT_TIME_AVG.width, L321::LOCK_WAIT_TIME.offset, L321::LOCK_WAIT_TIME.width, KavoShown::Raw, "Lock Wait Time\n Amount of time spent waiting for Locks\n  Rated = Lock Wait Time / Requests Blocked\n  Non-Rated = value for Measure period"),
      C(17, "Max\nLWait\nTime", 2, al_Right, 3, false, 20, L321::LONGEST_LOCK_WAIT.offset, L321::LONGEST_LOCK_WAIT.width, -1, 0, KavoShown::Raw, "Max Lock Wait Time\n Maximum amount of time spent waiting for a lock\n (.000001 seconds)"),
      C(18, "Lock\nTimeOut", 2, al_Right, 4, true, 20, L321::LOCK_TIMEOUTS_RATE.offset, L321::LOCK_TIMEOUTS_RATE.width, L321::LOCK_TIMEOUTS.offset, L321::LOCK_TIMEOUTS.width, KavoShown::Raw, "Lock Timeouts\n Number of Timeouts on locks (error 40)\n  Rated = Timeouts per second\n  Non-Rated = value for Measure period"),
      C(19, "Lock\nBounces", 2, al_Right, 4, true, 20, L321::LOCK_BOUNCES_RATE.offset, L321::LOCK_BOUNCES_RATE.width, L321::LOCK_BOUNCES.offset, L321::LOCK_BOUNCES.width, KavoShown::Raw, "Lock Bounces\n Number of times a request completed with the\n error \"file is locked (73)\"\n  Rated = Bounces per second\n  Non-Rated = value for Measure period"),
      C(20, "Ext\nAlloc", 2, al_Right, 4, true, 20, L321::EXTENTS_ALLOCATED_RATE.offset, L321::EXTENTS_ALLOCATED_RATE.width, L321::EXTENTS_ALLOCATED.offset, L321::EXTENTS_ALLOCATED.width, KavoShown::Raw, "Extents Allocated\n Number of times an extent was allocated\n  Rated = Allocations per second\n  Non-Rated = value for Measure period"),
      C(21, "SMF\nStorage\nPool", 1, al_Left, 1, false, 8, L321::STORAGE_POOL.offset, L321::STORAGE_POOL.width, -1, 0, KavoShown::Raw, "SMF storage pool"),
      C(22, "Physical\nDevice\nName", 1, al_Left, 1, false, 8, L321::PHYSICAL_DEVICE_NAME.offset, L321::PHYSICAL_DEVICE_NAME.width, -1, 0, KavoShown::Raw, "Physical device name"),
      C(23, "Meas\nCPU", 2, al_Right, 3, false, 2, L321::MEASURED_CPU.offset, L321::MEASURED_CPU.width, -1, 0, KavoShown::Raw, "CPU where Measure was taken"),
      C(24, "File\nCtrl\nBlock", 2, al_Right, 3, false, 10, L321::FILE_CONTROL_BLOCK.offset, L321::FILE_CONTROL_BLOCK.width, -1, 0, KavoShown::Raw, "File Control Block number"),
      C(25, "File\nType", 2, al_Right, 3, false, 5, L321::FILE_TYPE.offset, L321::FILE_TYPE.width, -1, 0, KavoShown::Raw, "File Type\n 0=Unstructured\n 1=Relative\n 2=Entry sequenced\n 3=Key sequenced"),
      C(26, "File\nFormat", 2, al_Right, 3, false, 5, L321::FILE_FORMAT.offset, L321::FILE_FORMAT.width, -1, 0, KavoShown::Raw, "File Format (1=32bit 2=64bit)"),
      C(27, "SQL\nInserts", 2, al_Right, 4, true, 20, L321::SQL_INSERTS_RATE.offset, L321::SQL_INSERTS_RATE.width, L321::SQL_INSERTS.offset, L321::SQL_INSERTS.width, KavoShown::Raw, "Number of SQL Inserts\n  Rated = Inserts per second\n  Non-Rated = value for Measure period"),
      C(28, "SQL\nUpdates", 2, al_Right, 4, true, 20, L321::SQL_UPDATES_RATE.offset, L321::SQL_UPDATES_RATE.width, L321::SQL_UPDATES.offset, L321::SQL_UPDATES.width, KavoShown::Raw, "Number of SQL Updates\n  Rated = Updates per second\n  Non-Rated = value for Measure period"),
      C(29, "SQL\nDeletes", 2, al_Right, 4, true, 20, L321::SQL_DELETES_RATE.offset, L321::SQL_DELETES_RATE.width, L321::SQL_DELETES.offset, L321::SQL_DELETES.width, KavoShown::Raw, "Number of SQL Deletes\n  Rated = Deletes per second\n  Non-Rated = value for Measure period"),
      C(30, "SQL\nRows", 2, al_Right, 4, false, 19, L321::SQL_ROWS.offset, L321::SQL_ROWS.width, -1, 0, KavoShown::Raw, "Number of SQL Rows"),
      C(31, "OSS\nPath\nName", 1, al_Left, 14, false, 1024, L321::OSS_PATH_NAME.offset, L321::OSS_PATH_NAME.width, -1, 0, KavoShown::Raw, "OSS Path Name (shortened version)"),
      C(32, "OSS\nBlock\nWrites", 2, al_Right, 4, true, 20, L321::OSS_BLOCK_WRITES_RATE.offset, L321::OSS_BLOCK_WRITES_RATE.width, L321::OSS_BLOCK_WRITES.offset, L321::OSS_BLOCK_WRITES.width, KavoShown::Raw, "OSS Block Writes\n Number of Block Write operations issued\n for the OSS file system\n  Rated = Writes per second\n  Non-Rated = value for Measure period"),
      C(33, "OSS\nWrite\nBytes", 2, al_Right, 4, true, 20, L321::OSS_WRITE_BYTES_RATE.offset, L321::OSS_WRITE_BYTES_RATE.width, L321::OSS_WRITE_BYTES.offset, L321::OSS_WRITE_BYTES.width, KavoShown::Raw, "OSS Block Write Bytes\n Number of Bytes written as a result of\n OSS Block Writes\n  Rated = Bytes per second\n  Non-Rated = value for Measure period"),
      C(34, "OSS\nCache\nCallBack", 2, al_Right, 4, true, 20, L321::OSS_CACHE_CALLBACKS_RATE.offset, L321::OSS_CACHE_CALLBACKS_RATE.width, L321::OSS_CACHE_CALLBACKS.offset, L321::OSS_CACHE_CALLBACKS.width, KavoShown::Raw, "OSS Cache Callbacks\n Number of Cache CallBack requests sent by the\n Disk Process to the OSS File Manager\n  Rated = Requests per second\n  Non-Rated = value for Measure period"),
      C(35, "OSS\nCallBack\nWrites", 2, al_Right, 4, true, 20, L321::OSS_CALLBACK_WRITES_RATE.offset, L321::OSS_CALLBACK_WRITES_RATE.width, L321::OSS_CALLBACK_WRITES.offset, L321::OSS_CALLBACK_WRITES.width, KavoShown::Raw, "OSS Cache Callback Writes\n Number of OSS Block Writes received by the\n disk process as a result of OSS Cache CallBacks\n  Rated = Writes per second\n  Non-Rated = value for Measure period"),
      C(36, "Measure\nWindow\nSize", 2, al_Right, 3, false, 20, L321::WINDOW_SIZE.offset, L321::WINDOW_SIZE.width, -1, 0, KavoShown::Raw, "Measure Window Size in seconds"),
      C(37, "OSS\nPathName\nLong", 1, al_Left, 1, false, 1024, L321::OSS_PATH_NAME.offset, L321::OSS_PATH_NAME.width, -1, 0, KavoShown::Raw, "OSS Path Name"),
  };
}

// Column set of the DiskOpen Entity record (layout L322), ids 0 to 28 in list order, shared by the
// DO and DO2 kinds. It looks much like the DiskFile set but describes one opener of a file, so it
// has the opener's process name and cpu,pin in columns 1 and 2.
std::vector<KavoColumnRow> DoColumns() {
  // Headings shared with DfColumns do not always have the same id here: DBIO Reads is 13 in this
  // set and 11 there, and the storage pool is 20 here and 21 there. Ids must therefore not be
  // carried from one table to the other. Column 2 is marked KavoShown::None because it is put
  // together from two fields by CpuPin. Columns 26 and 28 are the short and the long form of the
  // same path field.
  return {
      C(0, "File\nName", 1, al_Left, 1, false, 47, L322::FILE_NAME.offset, L322::FILE_NAME.width, -1, 0, KavoShown::Raw, "File Name"),
      C(1, "Opener\nProcess\nName", 1, al_Left, 1, false, 17, L322::OPENER_PROCESS_NAME.offset, L322::OPENER_PROCESS_NAME.width, -1, 0, KavoShown::Raw, "Opener Process Name"),
      C(2, "Opener\nCPU,Pin", 1, al_Left, 5, false, 8, -1, 0, -1, 0, KavoShown::None, "Opener Process CPU,Pin"),
      C(3, "File\nType\nDescription", 1, al_Left, 1, false, 20, L322::FILE_TYPE_DESCRIPTION.offset, L322::FILE_TYPE_DESCRIPTION.width, -1, 0, KavoShown::Raw, "File Type (ascii description)"),
      C(4, "Requests", 2, al_Right, 4, true, 20, L322::REQUESTS_RATE.offset, L322::REQUESTS_RATE.width, L322::REQUESTS.offset, L322::REQUESTS.width, KavoShown::Raw, "Number of Requests against file\n  Rated = Requests per second\n  Non-Rated = value for Measure period"),
      C(5, "SQL\nOperation\nTime", 2, al_Right, 4, true, 20, L322::SQL_OPERATION_TIME_PCT.offset, L322::SQL_OPERATION_TIME_PCT.width, L322::SQL_OPERATION_TIME.offset, L322::SQL_OPERATION_TIME.width, KavoShown::Raw, "SQL Operation Time\n Disk process busy time accumulated while\n working on SQL subset requests\n  Rated = Average percent busy\n  Non-Rated = value for Measure period"),
      C(6, "Driver\nTotal\nCalls", 2, al_Right, 4, true, 20, L322::DRIVER_TOTAL_CALLS_RATE.offset, L322::DRIVER_TOTAL_CALLS_RATE.width, L322::DRIVER_TOTAL_CALLS.offset, L322::DRIVER_TOTAL_CALLS.width, KavoShown::Raw, "Driver Total Calls\n Total Driver operations (driver input + output)\n  Rated = Calls per second\n  Non-Rated = value for Measure period"),
      C(7, "Driver\nInput\nCalls", 2, al_Right, 4, true, 20, L322::DRIVER_INPUT_CALLS_RATE.offset, L322::DRIVER_INPUT_CALLS_RATE.width, L322::DRIVER_INPUT_CALLS.offset, L322::DRIVER_INPUT_CALLS.width, KavoShown::Raw, "Driver Input Calls\n Number of Read operations including cache hits\n  Rated = Reads per second\n  Non-Rated = value for Measure period"),
      C(8, "Driver\nOutput\nCalls", 2, al_Right, 4, true, 20, L322::DRIVER_OUTPUT_CALLS_RATE.offset, L322::DRIVER_OUTPUT_CALLS_RATE.width, L322::DRIVER_OUTPUT_CALLS.offset, L322::DRIVER_OUTPUT_CALLS.width, KavoShown::Raw, "Driver Output Calls\n Number of Write operations including cache hits\n  Rated = Writes per second\n  Non-Rated = value for Measure period"),
      C(9, "Cache\nRead\nHits", 2, al_Right, 4, true, 20, L322::CACHE_READ_HITS_RATE.offset, L322::CACHE_READ_HITS_RATE.width, L322::CACHE_READ_HITS.offset, L322::CACHE_READ_HITS.width, KavoShown::Raw, "Cache Read Hits\n Number of times a Read found the required block\n in cache which saves a disk I/O\n  Rated = Reads per second\n  Non-Rated = value for Measure period"),
      C(10, "Cache\nWrite\nHits", 2, al_Right, 4, true, 20, L322::CACHE_WRITE_HITS_RATE.offset, L322::CACHE_WRITE_HITS_RATE.width, L322::CACHE_WRITE_HITS.offset, L322::CACHE_WRITE_HITS.width, KavoShown::Raw, "Cache Write Hits\n Number of times a Write found the required block\n in cache which saves a disk read I/O\n  Rated = Writes per second\n  Non-Rated = value for Measure period"),
      C(11, "Cache\nWrite\nCleans", 2, al_Right, 4, true, 20, L322::CACHE_WRITE_CLEANS_RATE.offset, L322::CACHE_WRITE_CLEANS_RATE.width, L322::CACHE_WRITE_CLEANS.offset, L322::CACHE_WRITE_CLEANS.width, KavoShown::Raw, "Cache Write Cleans\n Number of times a Write avoided a read as the disk\n block was already in cache\n  Rated = Writes per second\n  Non-Rated = value for Measure period"),
      C(12, "Block\nSplits", 2, al_Right, 4, true, 20, L322::BLOCK_SPLITS_RATE.offset, L322::BLOCK_SPLITS_RATE.width, L322::BLOCK_SPLITS.offset, L322::BLOCK_SPLITS.width, KavoShown::Raw, "Block Splits\n  Rated = Splits per second\n  Non-Rated = value for Measure period"),
      C(13, "DBIO\nReads", 2, al_Right, 4, true, 20, L322::DBIO_READS_RATE.offset, L322::DBIO_READS_RATE.width, L322::DBIO_READS.offset, L322::DBIO_READS.width, KavoShown::Raw, "DBIO Reads\n Number of Direct Bulk I/O Reads\n  Rated = Reads per second\n  Non-Rated = value for Measure period"),
      C(14, "DBIO\nWrites", 2, al_Right, 4, true, 20, L322::DBIO_WRITES_RATE.offset, L322::DBIO_WRITES_RATE.width, L322::DBIO_WRITES.offset, L322::DBIO_WRITES.width, KavoShown::Raw, "DBIO Writes\n Number of Direct Bulk I/O Writes\n  Rated = Writes per second\n  Non-Rated = value for Measure period"),
      C(15, "Requests\nBlocked", 2, al_Right, 4, true, 20, L322::REQUESTS_BLOCKED_RATE.offset, L322::REQUESTS_BLOCKED_RATE.width, L322::REQUESTS_BLOCKED.offset, L322::REQUESTS_BLOCKED.width, KavoShown::Raw, "Requests Blocked\n Number of times an I/O operation had to wait\n because the requested file or record was locked\n LOCKWAITS is another term for this counter\n  Rated = LOCKWAITS per second\n  Non-Rated = value for Measure period"),
      C(16, "Lock\nWait\nTime", 2, al_Right, 4, true, 20, L322::LOCK_WAIT_TIME_AVG.offset, L322::LOCK_WAIT_TIME_AVG.width, L322::LOCK_WAIT_TIME.offset, L322::LOCK_WAIT_TIME.width, KavoShown::Raw, "Lock Wait Time\n Amount of time spent waiting for Locks\n  Rated = Lock Wait Time / Requests Blocked\n  Non-Rated = value for Measure period"),
      C(17, "Max\nLWait\nTime", 2, al_Right, 3, false, 20, L322::LONGEST_LOCK_WAIT.offset, L322::LONGEST_LOCK_WAIT.width, -1, 0, KavoShown::Raw, "Lock Wait Time Max\n Maximum amount of time spent waiting for a lock\n (.000001 seconds)"),
      C(18, "Lock\nTimeOut", 2, al_Right, 4, true, 20, L322::LOCK_TIMEOUTS_RATE.offset, L322::LOCK_TIMEOUTS_RATE.width, L322::LOCK_TIMEOUTS.offset, L322::LOCK_TIMEOUTS.width, KavoShown::Raw, "Lock Timeouts\n Number of Timeouts on locks (error 40)\n  Rated = Timeouts per second\n  Non-Rated = value for Measure period"),
      C(19, "Lock\nBounces", 2, al_Right, 4, true, 20, L322::LOCK_BOUNCES_RATE.offset, L322::LOCK_BOUNCES_RATE.width, L322::LOCK_BOUNCES.offset, L322::LOCK_BOUNCES.width, KavoShown::Raw, "Lock Bounces\n Number of times a request completed with the\n error \"file is locked (73)\"\n  Rated = Bounces per second\n  Non-Rated = value for Measure period"),
      C(20, "SMF\nStorage\nPool", 1, al_Left, 1, false, 8, L322::STORAGE_POOL.offset, L322::STORAGE_POOL.width, -1, 0, KavoShown::Raw, "SMF storage pool"),
      C(21, "Physical\nDevice\nName", 1, al_Left, 1, false, 8, L322::PHYSICAL_DEVICE_NAME.offset, L322::PHYSICAL_DEVICE_NAME.width, -1, 0, KavoShown::Raw, "Physical device name"),
      C(22, "Meas\nCPU", 2, al_Right, 3, false, 2, L322::MEASURED_CPU.offset, L322::MEASURED_CPU.width, -1, 0, KavoShown::Raw, "CPU where Measure was taken"),
      C(23, "Open\nCtrl\nBlock", 2, al_Right, 3, false, 10, L322::OPEN_CONTROL_BLOCK.offset, L322::OPEN_CONTROL_BLOCK.width, -1, 0, KavoShown::Raw, "File Open Control Block number"),
      C(24, "File\nType", 2, al_Right, 3, false, 5, L322::FILE_TYPE.offset, L322::FILE_TYPE.width, -1, 0, KavoShown::Raw, "File Type"),
      C(25, "Rec\nType", 2, al_Right, 3, false, 5, L322::RECORD_TYPE.offset, L322::RECORD_TYPE.width, -1, 0, KavoShown::Raw, "Record Type\n Type of internal counter record used to record the\n instrumentation for the DISCOPEN entity"),
      C(26, "OSS\nPath\nName", 1, al_Left, 14, false, 1024, L322::OSS_PATH_NAME.offset, L322::OSS_PATH_NAME.width, -1, 0, KavoShown::Raw, "OSS Path Name (shortened version)"),
      C(27, "Measure\nWindow\nSize", 2, al_Right, 3, false, 20, L322::WINDOW_SIZE.offset, L322::WINDOW_SIZE.width, -1, 0, KavoShown::Raw, "Measure Window Size in seconds"),
      C(28, "OSS\nPathName\nLong", 1, al_Left, 1, false, 1024, L322::OSS_PATH_NAME.offset, L322::OSS_PATH_NAME.width, -1, 0, KavoShown::Raw, "OSS Path Name"),
  };
}

// Column set of the File Entity record (layout L323), ids 0 to 49 in list order, shared by the FE
// and FE2 kinds. FE2 serves three different grids from this one set, so what differs between those
// grids is settled later by column id and not here.
std::vector<KavoColumnRow> FeColumns() {
  // Several ids are used outside this table and have to move with their rows: 1 to 3, the opener
  // columns hidden in two of the Process Detail grids; 2, computed by CpuPin; 4, which gets a
  // percent sign from FePercentSign; and 48 and 49, the long path names marked as internal. The
  // two long columns read the same fields as the shortened columns 37 and 39, so there are two
  // pairs of rows to keep in step.
  return {
      C(0, "File\nName", 1, al_Left, 1, false, 47, L323::FILE_NAME.offset, L323::FILE_NAME.width, -1, 0, KavoShown::Raw, "File Name"),
      C(1, "Opener\nProcess\nName", 1, al_Left, 1, false, 17, L323::OPENER_PROCESS_NAME.offset, L323::OPENER_PROCESS_NAME.width, -1, 0, KavoShown::Raw, "Opener Process Name"),
      C(2, "Opener\nCPU,Pin", 1, al_Left, 5, false, 8, -1, 0, -1, 0, KavoShown::None, "Opener Process CPU,Pin"),
      C(3, "Opener\nProgram\nName", 1, al_Left, 1, false, 47, L323::OPENER_PROGRAM_NAME.offset, L323::OPENER_PROGRAM_NAME.width, -1, 0, KavoShown::Raw, "Opener Program Name"),
      C(4, "File\nBusy\nTime", 2, al_Right, 4, true, 20, L323::FILE_BUSY_TIME_PCT.offset, L323::FILE_BUSY_TIME_PCT.width, L323::FILE_BUSY_TIME.offset, L323::FILE_BUSY_TIME.width, KavoShown::Raw, "File Busy Time\n Amount of time spent executing\n waited i/o requests\n  Rated = Percent Busy\n  Non-Rated = File Busy Time"),
      C(5, "Avg\nOp\nTime", 2, al_Right, 3, false, 20, L323::AVERAGE_OPERATION_TIME.offset, L323::AVERAGE_OPERATION_TIME.width, -1, 0, KavoShown::Raw, "Average time per operation\n for $RECEIVE it is the approximate average response time\n  for messages read for others it is the busy time per message"),
      C(6, "Opener\nFile\nNbr", 2, al_Right, 3, false, 5, L323::OPENER_FILE_NUMBER.offset, L323::OPENER_FILE_NUMBER.width, -1, 0, KavoShown::Raw, "Opener File Number"),
      C(7, "File\nType\nDescription", 1, al_Left, 1, false, 20, L323::FILE_TYPE_DESCRIPTION.offset, L323::FILE_TYPE_DESCRIPTION.width, -1, 0, KavoShown::Raw, "File Type (ascii description)"),
      C(8, "Messages", 2, al_Right, 4, true, 20, L323::MESSAGES_RATE.offset, L323::MESSAGES_RATE.width, L323::MESSAGES.offset, L323::MESSAGES.width, KavoShown::Raw, "Number of Messages Sent\n  Rated = Messages per second\n  Non-Rated = value for Measure period"),
      C(9, "Reads", 2, al_Right, 4, true, 20, L323::READS_RATE.offset, L323::READS_RATE.width, L323::READS.offset, L323::READS.width, KavoShown::Raw, "Number of Reads against file\n  Rated = Reads per second\n  Non-Rated = value for Measure period"),
      C(10, "Writes", 2, al_Right, 4, true, 20, L323::WRITES_RATE.offset, L323::WRITES_RATE.width, L323::WRITES.offset, L323::WRITES.width, KavoShown::Raw, "Number of Writes against file\n  Rated = Writes per second\n  Non-Rated = value for Measure period"),
      C(11, "Updates\nor\nReplies", 2, al_Right, 4, true, 20, L323::UPDATES_OR_REPLIES_RATE.offset, L323::UPDATES_OR_REPLIES_RATE.width, L323::UPDATES_OR_REPLIES.offset, L323::UPDATES_OR_REPLIES.width, KavoShown::Raw, "Number of Updates or Replies against file\n  Rated = Updates/Replies per second\n  Non-Rated = value for Measure period"),
      C(12, "Deletes\nor\nWriteReads", 2, al_Right, 4, true, 20, L323::DELETES_OR_WRITE_READS_RATE.offset, L323::DELETES_OR_WRITE_READS_RATE.width, L323::DELETES_OR_WRITE_READS.offset, L323::DELETES_OR_WRITE_READS.width, KavoShown::Raw, "Number of Deletes or WriteReads against file\n  Rated = Deletes/WriteReads per second\n  Non-Rated = value for Measure period"),
      C(13, "Info\nCalls", 2, al_Right, 4, true, 20, L323::INFORMATION_CALLS_RATE.offset, L323::INFORMATION_CALLS_RATE.width, L323::INFORMATION_CALLS.offset, L323::INFORMATION_CALLS.width, KavoShown::Raw, "Number of Info Calls against file\n  Rated = Info Calls per second\n  Non-Rated = value for Measure period"),
      C(14, "Timeouts\nor\nCancels", 2, al_Right, 4, true, 20, L323::TIMEOUTS_OR_CANCELS_RATE.offset, L323::TIMEOUTS_OR_CANCELS_RATE.width, L323::TIMEOUTS_OR_CANCELS.offset, L323::TIMEOUTS_OR_CANCELS.width, KavoShown::Raw, "Number of Timeouts that occurred or Cancels issued\n  Rated = Timeouts/Cancels per second\n  Non-Rated = value for Measure period"),
      C(15, "Misc\nCalls", 2, al_Right, 4, true, 20, L323::OTHER_CALLS_RATE.offset, L323::OTHER_CALLS_RATE.width, L323::OTHER_CALLS.offset, L323::OTHER_CALLS.width, KavoShown::Raw, "Number of Operations not otherwise counted\n but bump the file_busy_time\n  Rated = Calls per second\n  Non-Rated = value for Measure period"),
      C(16, "Recs\nUsed", 2, al_Right, 4, true, 20, L323::RECORDS_USED_RATE.offset, L323::RECORDS_USED_RATE.width, L323::RECORDS_USED.offset, L323::RECORDS_USED.width, KavoShown::Raw, "Number of Records returned to the SQL executor\n  Rated = Records per second\n  Non-Rated = value for Measure period"),
      C(17, "Recs\nAccessed", 2, al_Right, 4, true, 20, L323::RECORDS_ACCESSED_RATE.offset, L323::RECORDS_ACCESSED_RATE.width, L323::RECORDS_ACCESSED.offset, L323::RECORDS_ACCESSED.width, KavoShown::Raw, "Number of Records read by the disk process\n to perform the operations\n  Rated = Records per second\n  Non-Rated = value for Measure period"),
      C(18, "Physical\nDisk\nReads", 2, al_Right, 4, true, 20, L323::PHYSICAL_DISK_READS_RATE.offset, L323::PHYSICAL_DISK_READS_RATE.width, L323::PHYSICAL_DISK_READS.offset, L323::PHYSICAL_DISK_READS.width, KavoShown::Raw, "Number of Physical Disk Reads performed\n  Rated = Reads per second\n  Non-Rated = value for Measure period"),
      C(19, "Message\nBytes", 2, al_Right, 4, true, 20, L323::MESSAGE_BYTES_RATE.offset, L323::MESSAGE_BYTES_RATE.width, L323::MESSAGE_BYTES.offset, L323::MESSAGE_BYTES.width, KavoShown::Raw, "Number of Messages Bytes Sent and Received\n  Rated = Bytes per second\n  Non-Rated = value for Measure period"),
      C(20, "Lock\nWaits", 2, al_Right, 4, true, 20, L323::LOCK_WAITS_RATE.offset, L323::LOCK_WAITS_RATE.width, L323::LOCK_WAITS.offset, L323::LOCK_WAITS.width, KavoShown::Raw, "Number of times a Wait due to a lock occurred\n  Rated = Waits per second\n  Non-Rated = value for Measure period"),
      C(21, "Escalations", 2, al_Right, 4, true, 20, L323::ESCALATIONS_RATE.offset, L323::ESCALATIONS_RATE.width, L323::ESCALATIONS.offset, L323::ESCALATIONS.width, KavoShown::Raw, "Number of times a lock escalated to a file level lock\n  Rated = Timeouts/Cancels per second\n  Non-Rated = value for Measure period"),
      C(22, "Read\nBytes", 2, al_Right, 4, true, 20, L323::READ_BYTES_RATE.offset, L323::READ_BYTES_RATE.width, L323::READ_BYTES.offset, L323::READ_BYTES.width, KavoShown::Raw, "Number of Read Bytes\n  Rated = Bytes per second\n  Non-Rated = value for Measure period"),
      C(23, "Write\nBytes", 2, al_Right, 4, true, 20, L323::WRITE_BYTES_RATE.offset, L323::WRITE_BYTES_RATE.width, L323::WRITE_BYTES.offset, L323::WRITE_BYTES.width, KavoShown::Raw, "Number of Write Bytes\n  Rated = Bytes per second\n  Non-Rated = value for Measure period"),
      C(24, "DBIO\nReads", 2, al_Right, 4, true, 20, L323::DBIO_READS_RATE.offset, L323::DBIO_READS_RATE.width, L323::DBIO_READS.offset, L323::DBIO_READS.width, KavoShown::Raw, "Number of Direct Bulk I/O Reads\n  Rated = Reads per second\n  Non-Rated = value for Measure period"),
      C(25, "DBIO\nWrites", 2, al_Right, 4, true, 20, L323::DBIO_WRITES_RATE.offset, L323::DBIO_WRITES_RATE.width, L323::DBIO_WRITES.offset, L323::DBIO_WRITES.width, KavoShown::Raw, "Number of Direct Bulk I/O Writes\n  Rated = Writes per second\n  Non-Rated = value for Measure period"),
      C(26, "DBIO\nRead\nBytes", 2, al_Right, 4, true, 20, L323::DBIO_READ_BYTES_RATE.offset, L323::DBIO_READ_BYTES_RATE.width, L323::DBIO_READ_BYTES.offset, L323::DBIO_READ_BYTES.width, KavoShown::Raw, "Number of Direct Bulk I/O Read Bytes\n  Rated = Bytes per second\n  Non-Rated = value for Measure period"),
      C(27, "DBIO\nWrite\nBytes", 2, al_Right, 4, true, 20, L323::DBIO_WRITE_BYTES_RATE.offset, L323::DBIO_WRITE_BYTES_RATE.width, L323::DBIO_WRITE_BYTES.offset, L323::DBIO_WRITE_BYTES.width, KavoShown::Raw, "Number of Direct Bulk I/O Write Bytes\n  Rated = Bytes per second\n  Non-Rated = value for Measure period"),
      C(28, "Device\nName", 1, al_Left, 1, false, 8, L323::DEVICE_NAME.offset, L323::DEVICE_NAME.width, -1, 0, KavoShown::Raw, "Device Name"),
      C(29, "Opener\nDevice\nName", 1, al_Left, 1, false, 8, L323::OPENER_DEVICE_NAME.offset, L323::OPENER_DEVICE_NAME.width, -1, 0, KavoShown::Raw, "Opener Device Name"),
      C(30, "Device\nType", 2, al_Right, 3, false, 5, L323::DEVICE_TYPE.offset, L323::DEVICE_TYPE.width, -1, 0, KavoShown::Raw, "Device Type"),
      C(31, "File\nType", 2, al_Right, 3, false, 5, L323::FILE_TYPE.offset, L323::FILE_TYPE.width, -1, 0, KavoShown::Raw, "File Type"),
      C(32, "File\nOpen\nType", 2, al_Right, 3, false, 5, L323::FILE_OPEN_TYPE.offset, L323::FILE_OPEN_TYPE.width, -1, 0, KavoShown::Raw, "File Open Type"),
      C(33, "File Open\nType\nDescription", 1, al_Left, 1, false, 50, L323::FILE_OPEN_TYPE_DESCRIPTION.offset, L323::FILE_OPEN_TYPE_DESCRIPTION.width, -1, 0, KavoShown::Raw, "File Open Type Description"),
      C(34, "TCP/IP\nFamily", 2, al_Right, 3, false, 5, L323::TCP_FAMILY.offset, L323::TCP_FAMILY.width, -1, 0, KavoShown::Raw, "TCP/IP Family"),
      C(35, "TCP/IP\nPort", 2, al_Right, 3, false, 5, L323::TCP_PORT.offset, L323::TCP_PORT.width, -1, 0, KavoShown::Raw, "TCP/IP Port"),
      C(36, "TCP/IP\nAddress", 1, al_Left, 1, false, 16, L323::TCP_ADDRESS.offset, L323::TCP_ADDRESS.width, -1, 0, KavoShown::Raw, "TCP/IP Address"),
      C(37, "OSS\nPath\nName", 1, al_Left, 14, false, 1024, L323::OSS_PATH_NAME.offset, L323::OSS_PATH_NAME.width, -1, 0, KavoShown::Raw, "OSS Path Name (shortened version)"),
      C(38, "OSS\nPID", 2, al_Right, 3, false, 10, L323::OSS_PROCESS_ID.offset, L323::OSS_PROCESS_ID.width, -1, 0, KavoShown::Raw, "OSS PID of Opener"),
      C(39, "OSS Opener\nPath\nName", 1, al_Left, 14, false, 1024, L323::OSS_OPENER_PATH_NAME.offset, L323::OSS_OPENER_PATH_NAME.width, -1, 0, KavoShown::Raw, "OSS Opener Path Name (shortened version)"),
      C(40, "OSS\nCache\nReads", 2, al_Right, 4, true, 20, L323::OSS_CACHE_READS_RATE.offset, L323::OSS_CACHE_READS_RATE.width, L323::OSS_CACHE_READS.offset, L323::OSS_CACHE_READS.width, KavoShown::Raw, "Number of OSS Cache Reads\n  Rated = Reads per second\n  Non-Rated = value for Measure period"),
      C(41, "OSS\nCache\nWrites", 2, al_Right, 4, true, 20, L323::OSS_CACHE_WRITES_RATE.offset, L323::OSS_CACHE_WRITES_RATE.width, L323::OSS_CACHE_WRITES.offset, L323::OSS_CACHE_WRITES.width, KavoShown::Raw, "Number of OSS Cache Writes\n  Rated = Writes per second\n  Non-Rated = value for Measure period"),
      C(42, "OSS\nCache\nRBytes", 2, al_Right, 4, true, 20, L323::OSS_CACHE_BYTES_READ_RATE.offset, L323::OSS_CACHE_BYTES_READ_RATE.width, L323::OSS_CACHE_BYTES_READ.offset, L323::OSS_CACHE_BYTES_READ.width, KavoShown::Raw, "Number of OSS Cache Read Bytes\n  Rated = Bytes per second\n  Non-Rated = value for Measure period"),
      C(43, "OSS\nCache\nWBytes", 2, al_Right, 4, true, 20, L323::OSS_CACHE_BYTES_WRITTEN_RATE.offset, L323::OSS_CACHE_BYTES_WRITTEN_RATE.width, L323::OSS_CACHE_BYTES_WRITTEN.offset, L323::OSS_CACHE_BYTES_WRITTEN.width, KavoShown::Raw, "Number of OSS Cache Write Bytes\n  Rated = Bytes per second\n  Non-Rated = value for Measure period"),
      C(44, "OSS\nBlock\nReads", 2, al_Right, 4, true, 20, L323::OSS_BLOCK_READS_RATE.offset, L323::OSS_BLOCK_READS_RATE.width, L323::OSS_BLOCK_READS.offset, L323::OSS_BLOCK_READS.width, KavoShown::Raw, "Number of OSS Block Reads\n  Rated = Reads per second\n  Non-Rated = value for Measure period"),
      C(45, "OSS\nBlock\nRBytes", 2, al_Right, 4, true, 20, L323::OSS_BLOCK_BYTES_READ_RATE.offset, L323::OSS_BLOCK_BYTES_READ_RATE.width, L323::OSS_BLOCK_BYTES_READ.offset, L323::OSS_BLOCK_BYTES_READ.width, KavoShown::Raw, "Number of OSS Block Read Bytes\n  Rated = Bytes per second\n  Non-Rated = value for Measure period"),
      C(46, "OSS\nFlow\nCtrl", 2, al_Right, 4, true, 20, L323::OSS_FLOW_CONTROLS_RATE.offset, L323::OSS_FLOW_CONTROLS_RATE.width, L323::OSS_FLOW_CONTROLS.offset, L323::OSS_FLOW_CONTROLS.width, KavoShown::Raw, "Number of OSS Flow Controls\n (Number of times a write was blocked)\n  Rated = blocks per second\n  Non-Rated = value for Measure period"),
      C(47, "Measure\nWindow\nSize", 2, al_Right, 3, false, 20, L323::WINDOW_SIZE.offset, L323::WINDOW_SIZE.width, -1, 0, KavoShown::Raw, "Measure Window Size in seconds"),
      C(48, "OSS\nPathName\nLong", 1, al_Left, 1, false, 1024, L323::OSS_PATH_NAME.offset, L323::OSS_PATH_NAME.width, -1, 0, KavoShown::Raw, "OSS Path Name"),
      C(49, "OSS Opener\nPathName\nLong", 1, al_Left, 1, false, 1024, L323::OSS_OPENER_PATH_NAME.offset, L323::OSS_OPENER_PATH_NAME.width, -1, 0, KavoShown::Raw, "OSS Opener Path Name"),
  };
}


// The Disk Entity row's percent signs: column 21 (both values) and the rated
// value of the percentage columns (10 and 13 only when they have one).
void DePercentSigns(TFrKavoGrid* frame, int row, const QByteArray&) {
  // These are ids from DeColumns, and the list has to be changed along with that table. The cache
  // part repeats every twelve columns: 55 and 57 to 61 for 512 bytes, then 67 and 69 to 73, 79 and
  // 81 to 85, 91 and 93 to 97. Column 56 and its counterparts 68, 80 and 92 are left out because
  // their primary value is calls per second, and 8 and 11 because theirs is a queue depth.
  static const int kPrimary[] = {1,  2,  3,  15, 48, 50, 55, 57, 58, 59, 60, 61, 67, 69, 70,
                                 71, 72, 73, 79, 81, 82, 83, 84, 85, 91, 93, 94, 95, 96, 97};
  // The function changes cell text that is already in the grid, so the row must have been filled
  // before it runs. It appends and does not look for an existing sign: run twice on the same row
  // without a refill, it would turn "67%" into "67%%".
  TKavoGrid* g = frame->Grid;
  // Column 21 holds the bare number from DiskFull, so 67 becomes "67%". Column 22 is filled by the
  // same function and is left alone here, which keeps its cell text a plain number.
  g->SetCellSetAll(21, row, g->GetCellSetAll(21, row) + "%");
  // Only the primary value is touched. The secondary value of these columns is the figure for the
  // Measure period and not a percentage, so it must stay without a sign. The sign is added here
  // without a test for blank text.
  for (int c : kPrimary) g->SetCellSetPri(c, row, g->GetCellSetPri(c, row) + "%");
  // Read busy time and write busy time are treated apart because the record may leave their
  // percentage blank. The trim makes a field of spaces count as blank; without this test such a
  // cell would show a lone "%".
  for (int c : {10, 13})
    if (!g->GetCellSetPri(c, row).trimmed().isEmpty()) g->SetCellSetPri(c, row, g->GetCellSetPri(c, row) + "%");
}

// Row hook of the File Entity kinds, with the same parameters as DePercentSigns so that either can
// be stored in KavoKindRow::Hook. The record is not needed, since the work is done on cell text
// already in the grid, and that parameter is left unnamed.
void FePercentSign(TFrKavoGrid* frame, int row, const QByteArray&) {
  // Column 4 is file busy time: its primary value is the percentage and gets the sign, its
  // secondary value is the busy time itself and does not. As with the disk columns, the sign is
  // appended to whatever text is there, so this may run once for each fill of a row.
  frame->Grid->SetCellSetPri(4, row, frame->Grid->GetCellSetPri(4, row) + "%");
}

// Turns columns without a field of their own into computed ones. The table comes in by value, so
// the caller's list is not changed and the result is a new one. The functions are plain pointers
// that get the whole record and return the cell text, which means a lambda passed here cannot
// capture anything.
std::vector<KavoColumnRow> WithComputed(std::vector<KavoColumnRow> cols,
                                        std::initializer_list<std::pair<int, QString (*)(const QByteArray&)>> comp) {
  // Each entry pairs a column id with its function. Two ids may share a function, as 21 and 22 do
  // with DiskFull. If an id were listed twice, the later entry would win, because the assignments
  // below overwrite.
  for (const auto& [col, fn] : comp) {
    // The id is used directly as an index, which works because the tables list their columns in id
    // order starting at 0. The index is not range-checked, so an id beyond the end of the table
    // would write outside the vector.
    cols[size_t(col)].Shown = KavoShown::Computed;
    // Shown and Compute belong together: one marks the column as computed, the other says how. The
    // offsets of such a column stay at -1, so the function has to find its fields in the record by
    // itself, as CpuPin and ServerNetLocation do through the layout constants.
    cols[size_t(col)].Compute = fn;
  }
  // Columns that were not named keep the KavoShown value from their table. For each kind in this
  // file that has KavoShown::None columns, the list passed in names all of them: 21, 22, 24 and 45
  // for the disk and 2 for the two opener sets.
  return cols;
}

// Returns a copy of a column set with the given columns marked as internal. Working on a copy is
// what lets the DO and DO2 kinds start from the same set and mark different columns, {28} for the
// one and {1, 2, 28} for the other.
std::vector<KavoColumnRow> Internal(std::vector<KavoColumnRow> cols, std::initializer_list<int> ids) {
  // The id serves as the vector index here too, with the same demand that it equals the row's
  // position and lies within the table. The flag is only ever set, so marking a column twice does
  // no harm, but a mark that is already there cannot be taken back with this function.
  for (int id : ids) cols[size_t(id)].Internal = true;
  // The columns stay in the list, so the ids of the others and the column count passed to Kind do
  // not change.
  return cols;
}

// Grid-mode variants keep no dataset fields.
std::vector<KavoColumnRow> NoFieldSize(std::vector<KavoColumnRow> cols) {
  // The loop variable has to be a reference; with a copy, the sizes in the returned list would
  // stay as they were. The step covers the whole set, internal and computed columns included.
  for (KavoColumnRow& c : cols) c.FieldSize = 0;
  // Offsets, widths, flags and compute functions are passed on unchanged, so a grid-mode kind
  // reads the same record fields as its dataset counterpart.
  return cols;
}

// Fills in the settings that the seven kinds have in common, so that KavoFilesKindRows states just
// what differs. The last argument chooses between a dataset kind on the Files page and a grid kind
// in Process Detail, and it drives the grid size, DisplayCounts and DatasetMode together. A caller
// still has to set Columns, and may add Hook, VariantSheets and AfterInit.
KavoKindRow Kind(const char* code, const char* frames, int page, const char* sheet, const char* title, int cols,
                 int size, int reply, bool dataset) {
  // A fresh row is built on each call. The caller reuses one variable for the different kinds, and
  // because the whole row is replaced each time, a hook set for one kind does not carry over to
  // the next.
  KavoKindRow k;
  k.Code = code;
  // This may be one frame name or several separated by spaces: FE2 passes three, the other kinds
  // one.
  k.Frames = frames;
  // DE, DF, DO and FE have pages of their own, 37 to 40, while DE2, DO2 and FE2 share page 16. The
  // page number alone therefore does not tell the Process Detail kinds apart; their sheets and
  // frame names do.
  k.Page = page;
  k.TabSheet = sheet;
  // Dataset kinds get a grid of 770 by 352, grid-mode kinds one of 660 by 125. Both numbers hang
  // on the same flag, so a kind cannot end up with the height of one mode and the width of the
  // other.
  k.GridHeight = dataset ? 352 : 125;
  k.GridWidth = dataset ? 770 : 660;
  // Top and height of the panel are the same in both modes; only the grid size depends on the
  // flag.
  k.PanelTop = 92;
  k.PanelHeight = 414;
  // The count comes in as an argument because Columns is still empty at this point. It has to
  // match the table assigned afterwards: 102 for the disk, 38 for the disk file, 29 for the disk
  // open and 50 for the file. Nothing here compares the two, so adding a column means changing the
  // number in each Kind call that uses the table.
  k.ColCount = cols;
  // Column 0 is the disk or file name in each of the four tables, so the one fixed column is the
  // one that tells which row the user is looking at.
  k.FixedCols = 1;
  k.AllowResizeGrid = true;
  k.AllowResizeFont = false;
  k.HasXColumn = false;
  k.DisplayTools = true;
  // The counts follow the mode: on for the dataset kinds and off for the grid kinds. FE2 serves
  // three frames and needs them on in one, which its AfterInit sets on the grid itself.
  k.DisplayCounts = dataset;
  k.Title = title;
  k.CellSet = 1;
  // Apart from this flag and the settings derived from it, DE and DE2 are described by the same
  // layout, record size and reply code. The grid kinds pass false here and also run their columns
  // through NoFieldSize; the two must be kept together.
  k.DatasetMode = dataset;
  // The size is the LENGTH of the wire layout that the column offsets refer to. The two must come
  // from the same layout, or the columns would be cut from a record of another shape.
  k.RecordSize = size;
  // The reply code has the same number as the layout namespace, for example 320 with L320. It is
  // not unique among the kinds: DE and DE2 both have 320, DO and DO2 322, FE and FE2 323. Code is
  // what differs in each row.
  k.ReplyCode = reply;
  k.GrowStep = 100;
  // The row is returned by value and still has no columns, so it is not ready for use until the
  // caller has assigned them.
  return k;
}

}  // namespace

// Builds the seven kinds in the order DE, DF, DO, FE, DE2, DO2, FE2. The column sets that serve
// two kinds are prepared once at the top, with their computed columns filled in. Each kind then
// takes a copy and adds its own changes: internal marks, no field sizes for grid mode, and a hook
// for the percent signs. The list is built anew on each call, and the function keeps no state
// between calls.
std::vector<KavoKindRow> KavoFilesKindRows() {
  // The disk set gets its four computed columns here, before it is handed to DE and DE2, so both
  // show the same texts. Columns 21 and 22 take the same number from DiskFull, one as a percentage
  // and one for the gauge. The functions for 21, 22 and 45 know their layout fields themselves;
  // CpuPin does not, so a lambda passes it the cpu and pin fields of the disk process.
  const auto de = WithComputed(DeColumns(), {{21, DiskFull},
                                             {22, DiskFull},
                                             {24, [](const QByteArray& r) { return CpuPin(r, L320::DP_CPU, L320::DP_PIN); }},
                                             {45, ServerNetLocation}});
  // CpuPin takes three arguments, but a compute function gets just the record, so this lambda
  // supplies the DiskOpen opener fields. It names them directly and captures nothing, which is
  // what allows it to be turned into a function pointer below.
  const auto cpin_do = [](const QByteArray& r) { return CpuPin(r, L322::OPENER_CPU, L322::OPENER_PIN); };
  // This does the same for the File Entity. It cannot share the lambda above, because the opener
  // fields are read through layout L323 here and L322 there, and each layout describes its own
  // record.
  const auto cpin_fe = [](const QByteArray& r) { return CpuPin(r, L323::OPENER_CPU, L323::OPENER_PIN); };
  // The odd spelling avoids the C++ keyword do. The unary plus turns the lambda into the plain
  // function pointer that Compute holds. Internal marks are not set yet, because DO and DO2 mark
  // different columns of this set.
  const auto dO = WithComputed(DoColumns(), {{2, +cpin_do}});
  // Column 2 is the opener's cpu,pin in this set as well. FE and FE2 mark the same internal
  // columns, but NoFieldSize applies to FE2 alone, so the shared set is kept neutral here.
  const auto fe = WithComputed(FeColumns(), {{2, +cpin_fe}});

  // Rows are copied into this list as they are finished, which leaves k free to be overwritten for
  // the next kind.
  std::vector<KavoKindRow> r;
  // The Disk Entity on the Files page. The count 102 matches ids 0 to 101 of DeColumns, and the
  // final true selects dataset mode with the large grid and the counts.
  KavoKindRow k = Kind("DE", "DE_KavoGrid", 37, "File_TabSheet_DE", "Disk Entity", 102, L320::LENGTH, 320, true);
  // This copies the shared set; de is const and stays as it is for DE2 further down. The field
  // sizes are left in place here because a dataset kind needs them for its dataset fields.
  k.Columns = de;
  // The hook works with the fixed ids of DeColumns, so it can be used only with a kind whose
  // columns come from that table.
  k.Hook = DePercentSigns;
  r.push_back(k);
  // The DiskFile Entity. Assigning a new row also drops the disk hook set above, and none is set
  // again, so DF cells get no percent signs.
  k = Kind("DF", "DF_KavoGrid", 38, "File_TabSheet_DF", "DiskFile Entity", 38, L321::LENGTH, 321, true);
  // Column 37 is the long OSS path name. It repeats the field of the shortened column 31 and is
  // marked internal, while 31 is not.
  k.Columns = Internal(DfColumns(), {37});
  r.push_back(k);
  // The DiskOpen Entity. Like DF it has no hook, so its cell texts are not changed after they have
  // been filled. The count 29 covers ids 0 to 28, the internal column included.
  k = Kind("DO", "DO_KavoGrid", 39, "File_TabSheet_DO", "DiskOpen Entity", 29, L322::LENGTH, 322, true);
  // Only the long path name is internal here. The opener's name and cpu,pin in columns 1 and 2 are
  // not marked, unlike in DO2, which hides them away from the same set.
  k.Columns = Internal(dO, {28});
  r.push_back(k);
  // The File Entity on the Files page, with ids 0 to 49 and so a count of 50. Its title names
  // Enscribe, while the kind code and the sheet name just use FE.
  k = Kind("FE", "FE_KavoGrid", 40, "File_TabSheet_FE", "Enscribe:File Entity", 50, L323::LENGTH, 323, true);
  // Two long path names are internal in this set: 48 for the file and 49 for its opener. Their
  // shortened forms, 37 and 39, are not marked.
  k.Columns = Internal(fe, {48, 49});
  // Column 4 is the busy percentage in this table. The disk hook must not be used in its place,
  // since its ids would put signs on unrelated File Entity columns.
  k.Hook = FePercentSign;
  r.push_back(k);
  // From here on come the Process Detail kinds. They ask for the same records as their Files page
  // counterparts, with the same size and reply code, but pass false for the dataset and so get the
  // small grid and no counts.
  k = Kind("DE2", "MPDE_KavoGrid", 16, "MP_dxTabSheet_DE", "Disk Entity", 102, L320::LENGTH, 320, false);
  // The copy with its field sizes cleared goes to DE2 alone. The DE row already holds its own copy
  // of the columns and keeps its sizes.
  k.Columns = NoFieldSize(de);
  // NoFieldSize leaves ids and order alone, so the column numbers in DePercentSigns fit this grid
  // as well and one hook serves both kinds.
  k.Hook = DePercentSigns;
  r.push_back(k);
  // The DiskOpen grid in Process Detail. It shares page 16 with DE2 and is set apart from it by
  // its tab sheet and its frame.
  k = Kind("DO2", "MPDO_KavoGrid", 16, "MP_dxTabSheet_DO", "DiskOpen Entity", 29, L322::LENGTH, 322, false);
  // Marks the opener's name and cpu,pin as internal in addition to the long path name. The
  // internal marks are set first and the sizes cleared second, but the two steps touch different
  // members, so their order does not matter.
  k.Columns = NoFieldSize(Internal(dO, {1, 2, 28}));
  r.push_back(k);
  // One row for three frames. The grids share the columns, the record and the hook, so they are
  // described once, and the few differences between them are settled by frame name in AfterInit.
  k = Kind("FE2", "MPFE_KavoGrid MPFE2_KavoGrid MPSFE_KavoGrid", 16, "MP_dxTabSheet_FE", "Enscribe:File Entity", 50,
           L323::LENGTH, 323, false);
  // TabSheet has room for the sheet of the first frame; the sheets for the other two are listed
  // here. They stand in the same order as the second and third frame names, so a frame added above
  // needs its sheet added at the matching place.
  k.VariantSheets = "MP_dxTabSheet_FE2 MP_RzPanel_Simple";
  // The opener columns 1 to 3 are not marked internal here, although two of the three frames hide
  // them. A mark in this list would apply to all three frames, and MPFE2 has to show those
  // columns.
  k.Columns = NoFieldSize(Internal(fe, {48, 49}));
  // The hook takes the frame as an argument, so the same function serves whichever of the three
  // grids is being filled.
  k.Hook = FePercentSign;
  // Per frame: only MPFE2 shows the opener columns 1-3, only MPSFE its counts.
  k.AfterInit = [](TFrKavoGrid* f) {
    // The object name is the one thing used here to tell the frames apart. It has to be exactly
    // one of the names listed in Frames above; renaming a frame without changing the texts below
    // would silently give it the general treatment, with the opener columns hidden and the counts
    // off.
    const QString n = f->objectName();
    // The test is negative, so MPFE, MPSFE and a frame added later would hide the opener name,
    // cpu,pin and program name, and MPFE2 alone keeps them. The call goes by column id, and the
    // columns stay in the set.
    if (n != "MPFE2_KavoGrid")
      for (int id : {1, 2, 3}) f->Grid->SetInvisibleColO(id);
    // The comparison is made first and its result is stored, so each frame gets a definite true or
    // false. The row itself has DisplayCounts off, because Kind was called without dataset mode;
    // this line turns it on for MPSFE.
    f->Grid->DisplayCounts = n == "MPSFE_KavoGrid";
    // The counts panel is set from the flag assigned just above, so the order of the two lines
    // matters: read earlier, the flag would still have its old value and panel and grid could
    // disagree.
    f->RzPanel_Counts->setVisible(f->Grid->DisplayCounts);
  };
  // The copy placed in the list includes the AfterInit function. The lambda captures nothing, so
  // it does not depend on k or on another local variable after this function has returned.
  r.push_back(k);
  // The list is handed over by value, and each row owns its own copy of the columns. A caller that
  // changes one kind's columns does not affect another kind, even where both were made from the
  // same set.
  return r;
}
