// The grid kinds of the client as table rows: per kind its frame, page, tab
// sheet, design size, options and column rows.
#include "client/views/kavo_kinds.h"

#include <QHash>
#include <algorithm>
#include <set>

#include "client/grid/kavo_frame.h"
#include "client/net/kavo_util.h"
#include "client/views/kavo_expand_kinds.h"
#include "client/views/kavo_ftp_kinds.h"
#include "server/wire/layouts/wire_layouts.h"

namespace {

// Holds the client's table of grid kinds and the lookups into it. Rows builds the table on first
// use from the kinds defined here and the lists of the other kind builders; KavoKindOf and
// KavoKindOfFrame then find a row by code or frame name and remember the answer in FoundKinds.
// Adding or removing a row empties that cache, and pointers or references into the table obtained
// earlier must not be used afterwards. A second, fixed table pairs row-load handler names with
// decoder names, and KavoLoadRowHandlerOf searches it by the kind within the handler's name.
KavoColumnRow Col(int col, const char* header, unsigned char sf, T_Align align, int format, const char* hint,
                  const WIRE_FIELD* field = nullptr, KavoShown shown = KavoShown::Raw) {
  KavoColumnRow c;
  c.Col = col;
  c.Header = header;
  c.SortFilter = sf;
  c.Align = align;
  c.Format = format;
  c.Hint = hint;
  // Without a field, Offset, Width and Shown keep the defaults of KavoColumnRow and the shown
  // argument is ignored. With one, the offset and width are copied out, so the column keeps no
  // pointer to the layout constant.
  if (field) {
    c.Offset = field->offset;
    c.Width = field->width;
    c.Shown = shown;
  }
  return c;
}

// CPU information: one row per CPU from its stored CPU entity reply.
KavoKindRow CpuInfoKind() {
  KavoKindRow k;
  k.Code = "CI";
  k.Frames = "CI_KavoGrid";
  k.Page = 10;
  k.TabSheet = "Cpus_TabSheet_CI";
  k.GridHeight = 352;
  k.GridWidth = 770;
  k.PanelTop = k.PanelHeight = 0;
  // Has to equal the number of entries in Columns below; KavoCheckKindRow reports a difference. A
  // new column therefore needs its entry, its running number and this count changed together.
  k.ColCount = 18;
  k.FixedCols = 1;
  k.AllowResizeGrid = true;
  k.AllowResizeFont = false;
  k.HasXColumn = false;
  k.DisplayTools = false;
  k.DisplayCounts = false;
  k.Title = "CPU Info";
  // Length and reply code come from the same layout as the column fields. KavoCheckKindRow
  // measures the fields against this size, so mixing in another layout could put a column outside
  // the record.
  k.RecordSize = L202::LENGTH;
  k.ReplyCode = L202::CODE;
  k.GrowStep = 16;
  k.DesignTime = true;
  k.RowCounts = false;
  using namespace L202;
  // The bare field names are those of L202, opened only within this function because other layouts
  // used here have names in common, such as ELAPSED in L328 and L330. Column 0 names no field, so
  // its text does not come from the record through an offset. Clock Time and Time CPU last loaded
  // name a decoding of their own; the other columns with a field use Raw.
  k.Columns = {
      Col(0, "CPU", 0, al_Center, 1, "CPU number"),
      Col(1, "Name", 0, al_Left, 1, "CPU Name", &CPU_NAME),
      Col(2, "CPU Type", 0, al_Right, 3, "CPU Type number", &TYPE_NUMBER),
      Col(3, "CPU Model", 0, al_Right, 3, "CPU Model number", &MODEL_NUMBER),
      Col(4, "Mem Page Size", 0, al_Right, 4, "Memory Page Size", &PAGE_SIZE),
      Col(5, "System Loads", 0, al_Right, 4, "System Loads\n Number of times system has been loaded", &LOADS),
      Col(6, "Time since Load", 0, al_Right, 1, "Amount of time since last CPU Load\n (days hh:mm:ss)", &UP_TIME),
      Col(7, "Busy since Load", 0, al_Right, 1, "Amount of  Busy time since last CPU Load\n (days hh:mm:ss)",
          &BUSY_TIME),
      Col(8, "Idle since Load", 0, al_Right, 1, "Amount of  Idle time since last CPU Load\n (days hh:mm:ss)",
          &IDLE_TIME),
      Col(9, "Interupt since load", 0, al_Right, 1,
          "Amount of  Interupt time since last CPU Load\n (days hh:mm:ss)", &INTERRUPT_TIME),
      Col(10, "BreakPoints", 0, al_Right, 4,
          "Number of Breakpoints or pauses\n placed in a running process by the System Debugger Inspect",
          &BREAKPOINTS),
      Col(11, "Clock Resolution", 0, al_Right, 3, "Resolution of system clock", &CLOCK_RESOLUTION),
      Col(12, "Max clock adjust rate", 0, al_Right, 3,
          "Max clock adjust rate\n Maximum rate, in nano-secs, the system clock can be adjusted", &CLOCK_ADJUSTMENT),
      Col(13, "Max clock drift", 0, al_Right, 3,
          "Max clock drift\n Maximum rate, in nano-secs, the system clock can drift", &CLOCK_DRIFT),
      Col(14, "Clock Set", 0, al_Center, 4, "Number of times the clock has been set", &CLOCK_SETS),
      Col(15, "Clock Time", 0, al_Center, 12,
          "CPU Clock Time\n Current system time LCT when data was collected\n (should be fairly similar value in all "
          "cpus)\n (hh:mm:ss.mmmuuu)",
          &SAMPLE_TIME, KavoShown::TimeExact20),
      Col(16, "Time CPU last loaded", 0, al_Center, 8, "Date/Time CPU was loaded", &LOAD_TIME,
          KavoShown::DateTime20),
      Col(17, "CPU Legal Name", 0, al_Left, 1, "CPU Legal Name", &LEGAL_NAME),
  };
  return k;
}

// The error lookup table of the configuration page (rows from the error files).
KavoKindRow ErrorKind() {
  KavoKindRow k;
  k.Code = "CER";
  k.Frames = "CER_KavoGrid";
  k.Page = 87;
  k.TabSheet = "Config_TabSheet_Ref_Errors";
  k.GridHeight = 313;
  k.GridWidth = 760;
  k.PanelTop = 118;
  k.PanelHeight = 388;
  // Counts the four entries of Columns below. Both numbers have to move together, as
  // KavoCheckKindRow compares them.
  k.ColCount = 4;
  k.FixedCols = 1;
  k.AllowResizeGrid = true;
  k.AllowResizeFont = false;
  k.HasXColumn = false;
  k.DisplayTools = false;
  k.DisplayCounts = false;
  k.Title = "Errors";
  k.Handlers = false;
  // None of these columns passes a field, so no offset into a record is set for them. Their cells
  // have to be written by whatever loads the rows, not decoded from stored record bytes.
  k.Columns = {
      Col(0, "S/U", 5, al_Center, 1,
          "System or User Error\n\n types of \"Usr\" can be altered by Left-clicking on the Err/Key value"),
      Col(1, "Err/Key", 5, al_Center, 1,
          "Error Number or KeyWord\n\n if the S/U type is \"Usr\" can be altered by Left-clicking on the Err/Key "
          "value"),
      Col(2, "System", 5, al_Center, 1, "System"),
      Col(3, "Error Text", 5, al_Left, 1, "Descriptive Text"),
  };
  return k;
}


// ------------------------------------------------------------ OSS kinds

// A column of the OSS kinds: primary field p (width w), secondary field at
// s of the same width (-1 none); an OSS figure is a 20-character text.
KavoColumnRow OssCol(int col, const char* header, unsigned char sf, int align, int format, bool two, int p, int w,
                     int s, const char* hint) {
  KavoColumnRow c;
  c.Col = col;
  c.Header = header;
  c.SortFilter = sf;
  // The alignment arrives as a plain number and is cast unchecked, so the tables below must pass
  // only values that T_Align defines.
  c.Align = T_Align(align);
  c.Format = format;
  c.TwoValued = two;
  c.Hint = hint;
  // A negative p leaves the column without a field, whatever w says. Column 1 of kOnColumns passes
  // -1 and 0 this way, since its text is put together from two fields by the kind's hook.
  if (p >= 0) {
    c.Offset = p;
    c.Width = w;
    c.Shown = KavoShown::Raw;
  }
  // The secondary field counts only for a two-valued column. FileSys Cache VMax, for example,
  // passes COUNTER_RAW.at(16) but has two set to false, so its SecOffset and SecWidth keep their
  // defaults and the raw counter is not used.
  if (two && s >= 0) {
    c.SecOffset = s;
    c.SecWidth = w;
  }
  return c;
}

// clang-format off
const std::vector<KavoColumnRow> kOcColumns = {
    OssCol(0, "\nCPU\nNbr", 6, 2, 3, false, L330::SAMPLE_CPU.offset, L330::SAMPLE_CPU.width, -1, "CPU Number"),
    OssCol(1, "Cache\nBlock\nSize", 6, 0, 4, true, L330::COUNTER_RATED.at(1), L330::COUNTER_RATED.width, L330::COUNTER_RAW.at(1), "Cache Block Size\n Maximum number of blocks configured for the OSS file system cache\n  Rated = Average\n  Non-Rated = Raw Value"),
    OssCol(2, "Cache\nBlocks\nAllowed", 6, 0, 4, true, L330::COUNTER_RATED.at(2), L330::COUNTER_RATED.width, L330::COUNTER_RAW.at(2), "Cache Block Allowed\n Maximum number of blocks configured for the OSS file system cache\n  Rated = Average\n  Non-Rated = Raw Value"),
    OssCol(3, "FileSys\nDirect\nReads", 6, 0, 4, true, L330::COUNTER_RATED.at(7), L330::COUNTER_RATED.width, L330::COUNTER_RAW.at(7), "FileSys Direct Reads\n Number of OSS file system noncached disk read requests to DP2\n  Rated = Count per Second\n  Non-Rated = Count"),
    OssCol(4, "FileSys\nDirect\nRBytes", 6, 0, 4, true, L330::COUNTER_RATED.at(8), L330::COUNTER_RATED.width, L330::COUNTER_RAW.at(8), "FileSys Direct Read Bytes\n Number of OSS file system noncached disk read bytes\n  Rated = Count per Second\n  Non-Rated = Count"),
    OssCol(5, "FileSys\nDirect\nWrites", 6, 0, 4, true, L330::COUNTER_RATED.at(9), L330::COUNTER_RATED.width, L330::COUNTER_RAW.at(9), "FileSys Direct Writes\n Number of OSS file system noncached disk write requests to DP2\n  Rated = Count per Second\n  Non-Rated = Count"),
    OssCol(6, "FileSys\nDirect\nWBytes", 6, 0, 4, true, L330::COUNTER_RATED.at(10), L330::COUNTER_RATED.width, L330::COUNTER_RAW.at(10), "FileSys Direct Write Bytes\n Number of OSS file system noncached disk write bytes\n  Rated = Count per Second\n  Non-Rated = Count"),
    OssCol(7, "FileSys\nCache\nReads", 6, 0, 4, true, L330::COUNTER_RATED.at(11), L330::COUNTER_RATED.width, L330::COUNTER_RAW.at(11), "FileSys Cache Reads\n Number of OSS file system cached disk read requests to DP2\n  Rated = Count per Second\n  Non-Rated = Count"),
    OssCol(8, "FileSys\nCache\nRBytes", 6, 0, 4, true, L330::COUNTER_RATED.at(12), L330::COUNTER_RATED.width, L330::COUNTER_RAW.at(12), "FileSys Cache Read Bytes\n Number of OSS file system cached disk read bytes\n  Rated = Count per Second\n  Non-Rated = Count"),
    OssCol(9, "FileSys\nCache\nWrites", 6, 0, 4, true, L330::COUNTER_RATED.at(13), L330::COUNTER_RATED.width, L330::COUNTER_RAW.at(13), "FileSys Cache Writes\n Number of OSS file system cached disk write requests to DP2\n  Rated = Count per Second\n  Non-Rated = Count"),
    OssCol(10, "FileSys\nCache\nWBytes", 6, 0, 4, true, L330::COUNTER_RATED.at(14), L330::COUNTER_RATED.width, L330::COUNTER_RAW.at(14), "FileSys Cache Write Bytes\n Number of OSS file system cached disk write bytes\n  Rated = Count per Second\n  Non-Rated = Count"),
    OssCol(11, "FileSys\nCache\nVQTime", 6, 0, 3, true, L330::COUNTER_RATED.at(15), L330::COUNTER_RATED.width, L330::COUNTER_RAW.at(15), "FileSys Cache VQTime\n Amount of time OSS file system cache blocks are Valid\n  (note that cache blocks stolen by the memory manager are not reflected in this value)\n  Rated = Count\n  Non-Rated = Time"),
    OssCol(12, "FileSys\nCache\nVMax", 6, 0, 4, false, L330::COUNTER_RATED.at(16), L330::COUNTER_RATED.width, L330::COUNTER_RAW.at(16), "FileSys Cache VMax\n Maximum number of cache blocks Valid"),
    OssCol(13, "FileSys\nCache\nAQTime", 6, 0, 4, true, L330::COUNTER_RATED.at(17), L330::COUNTER_RATED.width, L330::COUNTER_RAW.at(17), "FileSys Cache Active Queue Time\n Amount of time OSS file system cache blocks were present (ACTIVE) for an open file\n  Rated = Count\n  Non-Rated = Time"),
    OssCol(14, "FileSys\nCache\nAMax", 6, 0, 4, false, L330::COUNTER_RATED.at(18), L330::COUNTER_RATED.width, L330::COUNTER_RAW.at(18), "FileSys Cache Active Max\n Maximum number of cache blocks Active"),
    OssCol(15, "FileSys\nCache\nDQTime", 6, 0, 3, true, L330::COUNTER_RATED.at(19), L330::COUNTER_RATED.width, L330::COUNTER_RAW.at(19), "FileSys Cache Dirty Queue Time\n Amount of time OSS file system cache blocks were Dirty for an open file\n  Rated = Count\n  Non-Rated = Time"),
    OssCol(16, "FileSys\nCache\nDMax", 6, 0, 4, false, L330::COUNTER_RATED.at(20), L330::COUNTER_RATED.width, L330::COUNTER_RAW.at(20), "FileSys Cache Dirty Max\n Maximum number of cache blocks Dirty"),
    OssCol(17, "FileSys\nCache\nRReqs", 6, 0, 4, true, L330::COUNTER_RATED.at(21), L330::COUNTER_RATED.width, L330::COUNTER_RAW.at(21), "FileSys Cache Read Reqs\n Number of block read requests to DP2 from the\n  OSS file system cache to satisfy an application READ API call\n   (a block read logical operation can return multiple blocks)\n  Rated = Count per Second\n  Non-Rated = Count"),
    OssCol(18, "FileSys\nCache\nRWReqs", 6, 0, 4, true, L330::COUNTER_RATED.at(22), L330::COUNTER_RATED.width, L330::COUNTER_RAW.at(22), "FileSys Cache Write Reqs\n Number of block read requests to DP2 from the\n  OSS file system cache to satisfy an application WRITE API call\n   (a block read logical operation can return multiple blocks)\n  Rated = Count per Second\n  Non-Rated = Count"),
    OssCol(19, "FileSys\nCache\nRBlock", 6, 0, 4, true, L330::COUNTER_RATED.at(23), L330::COUNTER_RATED.width, L330::COUNTER_RAW.at(23), "FileSys Cache Read Blocks\n Number of blocks read from DP2 to the OSS file system cache\n  Rated = Count per Second\n  Non-Rated = Count"),
    OssCol(20, "FileSys\nCache\nWReqs", 6, 0, 4, true, L330::COUNTER_RATED.at(24), L330::COUNTER_RATED.width, L330::COUNTER_RAW.at(24), "FileSys Cache Write Reqs\n Number of block writes to DP2 from the OSS file system cache\n  Rated = Count per Second\n  Non-Rated = Count"),
    OssCol(21, "FileSys\nCache\nWBlock", 6, 0, 4, true, L330::COUNTER_RATED.at(25), L330::COUNTER_RATED.width, L330::COUNTER_RAW.at(25), "FileSys Cache Write Blocks\n Number of blocks written to DP2 due to Cache Write Requests from the OSS file system cache\n  Rated = Count per Second\n  Non-Rated = Count"),
    OssCol(22, "FileSys\nPreFetch\nBlocks", 6, 0, 4, true, L330::COUNTER_RATED.at(26), L330::COUNTER_RATED.width, L330::COUNTER_RAW.at(26), "FileSys PreFetch Blocks\n Number of blocks prefetched by the OSS file system cache\n  Rated = Count per Second\n  Non-Rated = Count"),
    OssCol(23, "FileSys\nPreFetch\nUsed", 6, 0, 4, true, L330::COUNTER_RATED.at(27), L330::COUNTER_RATED.width, L330::COUNTER_RAW.at(27), "FileSys PreFetch Blocks Used\n Number of prefetched blocks actually used by the application\n  Rated = Count per Second\n  Non-Rated = Count"),
    OssCol(24, "FileSys\nReRead\nStolen", 6, 0, 4, true, L330::COUNTER_RATED.at(28), L330::COUNTER_RATED.width, L330::COUNTER_RAW.at(28), "FileSys ReRead Stolen\n Number of data blocks that had to be reread into the OSS file system cache\n  because the memory manager took the memory pages on which those cache data blocks were located\n  Rated = Count per Second\n  Non-Rated = Count"),
    OssCol(25, "FileSys\nMap\nFail", 6, 0, 4, true, L330::COUNTER_RATED.at(29), L330::COUNTER_RATED.width, L330::COUNTER_RAW.at(29), "FileSys Map Fails\n Number of times the OSS file system cache failed to obtain a map buffer for prefetching cache blocks\n  (a map failure can be a symptom of performance degradation)\n  Rated = Count per Second\n  Non-Rated = Count"),
    OssCol(26, "FileMan\nCache\nInfo", 6, 0, 4, true, L330::COUNTER_RATED.at(30), L330::COUNTER_RATED.width, L330::COUNTER_RAW.at(30), "FileMan Cache Info\n Number of OSS File Manager cache info requests received from DP2\n  (the OSS File Manager acts as an agent for DP2 and memory manager cache management requests)\n  Rated = Count per Second\n  Non-Rated = Count"),
    OssCol(27, "FileMan\nCallBack", 6, 0, 4, true, L330::COUNTER_RATED.at(31), L330::COUNTER_RATED.width, L330::COUNTER_RAW.at(31), "FileMan CallBack\n Number of cache callback requests received by the OSS File Manager from DP2\n  Rated = Count per Second\n  Non-Rated = Count"),
    OssCol(28, "FileMan\nCallBack\nWReqs", 6, 0, 4, true, L330::COUNTER_RATED.at(32), L330::COUNTER_RATED.width, L330::COUNTER_RAW.at(32), "FileMan CallBack Write Reqs\n Number of cache write requests issued by the OSS File Manager because of DP2 cache callbacks\n  Rated = Count per Second\n  Non-Rated = Count"),
    OssCol(29, "FileMan\nCallBack\nWBlocks", 6, 0, 4, true, L330::COUNTER_RATED.at(33), L330::COUNTER_RATED.width, L330::COUNTER_RAW.at(33), "FileMan CallBack Write Blocks\n Number of blocks written back to the File Manager\n  Rated = Count per Second\n  Non-Rated = Count"),
    OssCol(30, "FileMan\nStolen\nBReqs", 6, 0, 4, true, L330::COUNTER_RATED.at(34), L330::COUNTER_RATED.width, L330::COUNTER_RAW.at(34), "FileMan Stolen Block Reqs\n Number of times OSS cache block writes were performed to\n  clean dirty memory pages so those pages could be stolen by the memory manager\n  Rated = Count per Second\n  Non-Rated = Count"),
    OssCol(31, "PipePool\nBlock\nSize", 6, 0, 4, false, L330::COUNTER_RATED.at(3), L330::COUNTER_RATED.width, L330::COUNTER_RAW.at(3), "PipePool Block Size\n Size of an OSS pipe pool block (Bytes)"),
    OssCol(32, "PipePool\nBlocks\nAllowed", 6, 0, 4, false, L330::COUNTER_RATED.at(4), L330::COUNTER_RATED.width, L330::COUNTER_RAW.at(4), "PipePool Blocks Allowed\n Maximum number of blocks allowed for the OSS pipe pool"),
    OssCol(33, "PipePool\nBlock\nInUse QT", 6, 0, 3, true, L330::COUNTER_RATED.at(35), L330::COUNTER_RATED.width, L330::COUNTER_RAW.at(35), "PipePool Blocks InUse Queue Time\n Amount of time the OSS pipe pool blocks were in use\n  Rated = Average\n  Non-Rated = Raw value"),
    OssCol(34, "PipePool\nBlock\nInUse Max", 6, 0, 4, false, L330::COUNTER_RATED.at(36), L330::COUNTER_RATED.width, L330::COUNTER_RAW.at(36), "PipePool Blocks InUse Max\n Maximum number of blocks in use by the OSS pipe pool"),
    OssCol(35, "PipePool\nAlloc\nFail", 6, 0, 4, true, L330::COUNTER_RATED.at(37), L330::COUNTER_RATED.width, L330::COUNTER_RAW.at(37), "PipePool Alloc Failures\n Number of times as OSS pipe could not be resized or allocated\n  Rated = Count per Second\n  Non-Rated = Count"),
    OssCol(36, "PipeServ\nGetTime\nReqs", 6, 0, 4, true, L330::COUNTER_RATED.at(38), L330::COUNTER_RATED.width, L330::COUNTER_RAW.at(38), "PipePool GetTime Reqs\n Number of GetTime requests received by an OSS pipe server process from an OSS name server\n  Rated = Count per Second\n  Non-Rated = Count"),
    OssCol(37, "PipeServ\nSetTime\nReqs", 6, 0, 4, true, L330::COUNTER_RATED.at(39), L330::COUNTER_RATED.width, L330::COUNTER_RAW.at(39), "PipePool SetTime Reqs\n Number of SetTime requests received by an OSS pipe server process from an OSS name server\n  Rated = Count per Second\n  Non-Rated = Count"),
    OssCol(38, "POSIX\nExtSeg\nMaxBytes", 6, 0, 4, false, L330::COUNTER_RATED.at(0), L330::COUNTER_RATED.width, L330::COUNTER_RAW.at(0), "POSIX ExtSeg MaxBytes\n Maximum number of bytes allowed for the POSIX extended segment (PXS)"),
    OssCol(39, "POSIX\nCurrent\nSize", 6, 0, 4, false, L330::COUNTER_RATED.at(5), L330::COUNTER_RATED.width, L330::COUNTER_RAW.at(5), "POSIX Current Size\n Current number of bytes within the POSIX extended segment (PXS)"),
    OssCol(40, "POSIX\nAlloc\nFailures", 6, 0, 4, true, L330::COUNTER_RATED.at(6), L330::COUNTER_RATED.width, L330::COUNTER_RAW.at(6), "POSIX Alloc Failures\n Number of allocation failures for the POSIX extended segment (PXS)\n  Rated = Count per Second\n  Non-Rated = Count"),
    OssCol(41, "Measure\nWindow\nSize", 6, 0, 4, false, L330::ELAPSED.offset, L330::ELAPSED.width, -1, "Measure Window Size in seconds"),
};
// Each entry stands at the index equal to its column number, which KavoCheckKindRow demands. The
// counter index is a separate matter and follows the record: column 3 reads counter 3, but column
// 6 reads counter 1 and column 31 counter 14. Within an entry the rated and the raw value use the
// same counter index, so both have to be changed when a column is moved to another counter.
const std::vector<KavoColumnRow> kOnColumns = {
    OssCol(0, "\nProcess\nName", 1, 1, 1, false, L328::SERVER_NAME.offset, L328::SERVER_NAME.width, -1, "Process name"),
    OssCol(1, "\nCPU,Pin", 1, 1, 5, false, -1, 0, -1, "Process cpu,pin"),
    OssCol(2, "CPU\nBusy\nPct", 2, 0, 3, true, L328::COUNTER_RATED.at(0), L328::COUNTER_RATED.width, L328::COUNTER_RAW.at(0), "Process CPU Busy Percent\n  Rated = Percent Busy\n  Non-Rated = Time"),
    OssCol(3, "Name\nResReqs\nProcessed", 2, 0, 4, true, L328::COUNTER_RATED.at(3), L328::COUNTER_RATED.width, L328::COUNTER_RAW.at(3), "Name Resolutions Requests processed\n Number of name resolution requests processed\n  Rated = Count per Second\n  Non-Rated = Count"),
    OssCol(4, "Name\nResReqs\nReDirect", 2, 0, 4, true, L328::COUNTER_RATED.at(4), L328::COUNTER_RATED.width, L328::COUNTER_RAW.at(4), "Name Resolutions Requests Redirected\n Number of name resolution requests redirected\n  Rated = Count per Second\n  Non-Rated = Count"),
    OssCol(5, "Name RR\nReDirect\nProcessed", 2, 0, 4, true, L328::COUNTER_RATED.at(5), L328::COUNTER_RATED.width, L328::COUNTER_RAW.at(5), "Name Resolutions Redirected Requests processed\n Number of redirected name resolution requests processed\n  Rated = Count per Second\n  Non-Rated = Count"),
    OssCol(6, "INode\nCache\nAvail", 2, 0, 4, false, L328::COUNTER_RATED.at(1), L328::COUNTER_RATED.width, L328::COUNTER_RAW.at(1), "INode Cache Available\n Configured number of Inode cache records available"),
    OssCol(7, "INode\nCache\nQTime/Q", 2, 0, 4, true, L328::COUNTER_RATED.at(9), L328::COUNTER_RATED.width, L328::COUNTER_RAW.at(9), "INode Cache QueueTime/Queued\n Amount of time Inode cache entries were dirty\n  Rated = Count\n  Non-Rated = Time"),
    OssCol(8, "INode\nCache\nLookups", 2, 0, 4, true, L328::COUNTER_RATED.at(6), L328::COUNTER_RATED.width, L328::COUNTER_RAW.at(6), "INode Cache Lookups\n Number of Inode cache lookups performed\n  Rated = Count per Second\n  Non-Rated = Count"),
    OssCol(9, "INode\nCache\nHits", 2, 0, 4, true, L328::COUNTER_RATED.at(7), L328::COUNTER_RATED.width, L328::COUNTER_RAW.at(7), "INode Cache Hits\n Number of Inode cache hits encountered\n  Rated = Count per Second\n  Non-Rated = Count"),
    OssCol(10, "INode\nCache\nMisses", 2, 0, 4, true, L328::COUNTER_RATED.at(8), L328::COUNTER_RATED.width, L328::COUNTER_RAW.at(8), "INode Cache Misses\n Number of Inode cache misses encountered\n  Rated = Count per Second\n  Non-Rated = Count"),
    OssCol(11, "Link\nCache\nAvail", 2, 0, 4, false, L328::COUNTER_RATED.at(2), L328::COUNTER_RATED.width, L328::COUNTER_RAW.at(2), "Link Cache Available\n Configured number of link cache records available"),
    OssCol(12, "Link\nCache\nQTime/Q", 2, 0, 4, true, L328::COUNTER_RATED.at(13), L328::COUNTER_RATED.width, L328::COUNTER_RAW.at(13), "Link Cache QueueTime/Queued\n Amount of time link cache entries were in use\n Link cache expands beyond the configured number of\n entries if needed. If expanded, the Name Server\n process eventually scales link cache resources back\n to the configured size when demand lessens\n  Rated = Count\n  Non-Rated = Time"),
    OssCol(13, "Link\nCache\nLookups", 2, 0, 4, true, L328::COUNTER_RATED.at(10), L328::COUNTER_RATED.width, L328::COUNTER_RAW.at(10), "Link Cache Lookups\n Number of Link cache lookups performed\n  Rated = Count per Second\n  Non-Rated = Count"),
    OssCol(14, "Link\nCache\nHits", 2, 0, 4, true, L328::COUNTER_RATED.at(11), L328::COUNTER_RATED.width, L328::COUNTER_RAW.at(11), "Link Cache Hits\n Number of Link cache hits encountered\n  Rated = Count per Second\n  Non-Rated = Count"),
    OssCol(15, "Link\nCache\nMisses", 2, 0, 4, true, L328::COUNTER_RATED.at(12), L328::COUNTER_RATED.width, L328::COUNTER_RAW.at(12), "Link Cache Misses\n Number of Link cache misses encountered\n  Rated = Count per Second\n  Non-Rated = Count"),
    OssCol(16, "Sema\nWaits", 2, 0, 4, true, L328::COUNTER_RATED.at(16), L328::COUNTER_RATED.width, L328::COUNTER_RAW.at(16), "Semaphore Waits\n Number of semaphore wait encounters in the processing threads\n  Rated = Count per Second\n  Non-Rated = Count"),
    OssCol(17, "Sema\nWait\nQTime/Q", 2, 0, 4, true, L328::COUNTER_RATED.at(17), L328::COUNTER_RATED.width, L328::COUNTER_RAW.at(17), "Semaphore Waits QueueTime/Queued\n Amount of time spent in a semaphore wait condition\n by processing threads. A Name Server is a multithreaded process\n A semaphore wait is specific to a thread processing a name resolution request\n  Rated = Count\n  Non-Rated = Time"),
    OssCol(18, "Sema\nWait\nMax", 2, 0, 4, false, L328::COUNTER_RATED.at(18), L328::COUNTER_RATED.width, L328::COUNTER_RAW.at(18), "Semaphore Waits Queued Max\n Max number of resolution request\n semaphore waits since program began execution"),
    OssCol(19, "DP2\nDD\nReqs", 2, 0, 4, true, L328::COUNTER_RATED.at(19), L328::COUNTER_RATED.width, L328::COUNTER_RAW.at(19), "DP2 Data Definition Requests\n Number of data definition requests sent to DP2 by the OSS Name Server\n Data definition operations are initiated by these procedures:\n     creat open link unlink mkdir rmdir chmod chown utime rename bind\n  Rated = Count per Second\n  Non-Rated = Count"),
    OssCol(20, "DP2\nMsgs", 2, 0, 4, true, L328::COUNTER_RATED.at(20), L328::COUNTER_RATED.width, L328::COUNTER_RAW.at(20), "DP2 Messages\n Number of messages sent to DP2\n The total includes Data Definition calls, which modify the file\n label, as well as other calls which do not alter the disk entry\n  Rated = Count per Second\n  Non-Rated = Count"),
    OssCol(21, "DP2\nMsgs\nQTime/Q", 2, 0, 4, true, L328::COUNTER_RATED.at(21), L328::COUNTER_RATED.width, L328::COUNTER_RAW.at(21), "DP2 Messages QueueTime/Queued\n Accumulated service time spent in a thread\n waiting while DP2 messages were outstanding\n  Rated = Count\n  Non-Rated = Time"),
    OssCol(22, "DP2\nMsgs\nMax", 2, 0, 4, false, L328::COUNTER_RATED.at(22), L328::COUNTER_RATED.width, L328::COUNTER_RAW.at(22), "DP2 Messages Queued Max\n Max number of DP2 messages outstanding since program began execution"),
    OssCol(23, "PS\nMsgs", 2, 0, 4, true, L328::COUNTER_RATED.at(23), L328::COUNTER_RATED.width, L328::COUNTER_RAW.at(23), "Pipe Server Messages\n Number of messages sent to pipe server processes\n The pipe server runs in each CPU ($ZPPnn, wherenn = CPU number) and\n provides pipe services for applications using OSS pipes and FIFOs\n  Rated = Count per Second\n  Non-Rated = Count"),
    OssCol(24, "PS\nMsgs\nQTime/Q", 2, 0, 4, true, L328::COUNTER_RATED.at(24), L328::COUNTER_RATED.width, L328::COUNTER_RAW.at(24), "Pipe Server Messages QueueTime/Queued\n Amount of time pipe server messages were outstanding\n  Rated = Count\n  Non-Rated = Time"),
    OssCol(25, "PS\nMsgs\nMax", 2, 0, 4, false, L328::COUNTER_RATED.at(25), L328::COUNTER_RATED.width, L328::COUNTER_RAW.at(25), "Pipe Server Messages Queued Max\n Max number of concurrent pipe server messages outstanding\n since program began execution"),
    OssCol(26, "LS\nMsgs", 2, 0, 4, true, L328::COUNTER_RATED.at(26), L328::COUNTER_RATED.width, L328::COUNTER_RAW.at(26), "Local Server Messages\n Number of messages sent to the Local Server process\n The OSS Local Server ($ZPLS) is the transport provider for AF_UNIX sockets\n  Rated = Count per Second\n  Non-Rated = Count"),
    OssCol(27, "LS\nMsgs\nQTime/Q", 2, 0, 4, true, L328::COUNTER_RATED.at(27), L328::COUNTER_RATED.width, L328::COUNTER_RAW.at(27), "Local Server Messages QueueTime/Queued\n Amount of time spent waiting on completion of Local Server messages\n  Rated = Count\n  Non-Rated = Time"),
    OssCol(28, "LS\nMsgs\nMax", 2, 0, 4, false, L328::COUNTER_RATED.at(28), L328::COUNTER_RATED.width, L328::COUNTER_RAW.at(28), "Local Server Messages Queued Max\n Max number of concurrent Local Server messages outstanding\n since program began execution"),
    OssCol(29, "Get\nTime\nReqs", 2, 0, 4, true, L328::COUNTER_RATED.at(29), L328::COUNTER_RATED.width, L328::COUNTER_RAW.at(29), "GetTime Requests\n Number of gettime requests sent to a pipe server or Local Server\n  Rated = Count per Second\n  Non-Rated = Count"),
    OssCol(30, "Set\nTime\nReqs", 2, 0, 4, true, L328::COUNTER_RATED.at(30), L328::COUNTER_RATED.width, L328::COUNTER_RAW.at(30), "SetTime Requests\n Number of settime requests sent to a pipe server or Local Server\n  Rated = Count per Second\n  Non-Rated = Count"),
    OssCol(31, "Check\nPoint\nReqs", 2, 0, 4, true, L328::COUNTER_RATED.at(14), L328::COUNTER_RATED.width, L328::COUNTER_RAW.at(14), "CheckPoint Requests\n Number of logical checkpoint requests sent\n Checkpoint requests are assembled into blocks in\n the primary so that multiple requests are sent\n to the backup in each message\n  Rated = Count per Second\n  Non-Rated = Count"),
    OssCol(32, "Check\nPoint\nBlocks", 2, 0, 4, true, L328::COUNTER_RATED.at(15), L328::COUNTER_RATED.width, L328::COUNTER_RAW.at(15), "CheckPoint Blocks\n Number of checkpoint blocks sent to the backup\n  Rated = Count per Second\n  Non-Rated = Count"),
    OssCol(33, "Measure\nWindow\nSize", 2, 0, 4, false, L328::ELAPSED.offset, L328::ELAPSED.width, -1, "Measure Window Size in seconds"),
};
// clang-format on

// The texts of column 1 of a CPU that is not in its normal state (states 0,
// 2, 3, 4, 5); empty for the normal state.
struct OcStateText {
  // Compared with the number that KavoCpuStateSource returns for a CPU.
  int State;
  // Written to column 1 as it is, bypassing the grid's format handler.
  const char* Text;
  const char* Hint;
};
// A state without an entry, such as 1, means that the row is loaded from its record. Adding a
// state here therefore also stops the figures of CPUs in that state from being shown, because
// Before clears the row and returns false for each state it finds in this list.
const OcStateText kOcStates[] = {
    {0, "", ""},
    {2, "DOWN", "CPU is down"},
    {3, "MEASURE", "Measure Subsystem Not Available\n (KAVO will automatically retry once a minute)"},
    {4, "HUNG", "KAVO Collector is not reporting\n (Check CPU for looping High-Priority process)"},
    {5, "STOP",
     "KAVO Collector has been stopped or abended\n (KAVO will automatically attempt to restart a collector once a "
     "minute)"},
};

// OSS CPU (CPU Info of the OSS tab, and the history variant HOC): one row per
// CPU from its stored 330 reply; the CPU's state word picks what the row shows.
KavoKindRow OssCpuKind() {
  KavoKindRow k;
  k.Code = "OC";
  // Both frames are served by this one row. KavoKindOf finds it for "HOC" through the second name,
  // and the functions below tell the two apart by the frame's objectName, so renaming a frame
  // means changing those comparisons too.
  k.Frames = "OC_KavoGrid HOC_KavoGrid";
  k.VariantSheets = "History_TabSheet_OssCpu";
  k.Page = 53;
  k.TabSheet = "OSS_TabSheet_OC";
  k.PanelTop = k.PanelHeight = 0;
  k.ColCount = 42;
  k.FixedCols = 1;
  k.DisplayCounts = false;
  k.Title = "OSS:CPU";
  k.CellSet = 1;
  // Must reach past the furthest primary and secondary field in kOcColumns, or KavoCheckKindRow
  // reports the column as lying outside the record.
  k.RecordSize = 9426;
  k.ReplyCode = 330;
  k.GrowStep = 16;
  k.DesignTime = true;
  k.RowCounts = false;
  // This is a copy, so the Internal mark set next changes only the kind's own columns and leaves
  // kOcColumns as it was. The hook below reads its offsets from kOcColumns, not from the copy; an
  // offset changed only in the copy would not reach it.
  k.Columns = kOcColumns;
  // Index 41 is the Measure Window Size column, the last one. The number has to follow if a column
  // is inserted before it.
  k.Columns[41].Internal = true;
  k.AfterInit = [](TFrKavoGrid* f) {
    TKavoGrid* g = f->Grid;
    // The history variant shows its counts; every variant has 16 CPU rows.
    g->DisplayCounts = f->objectName() == "HOC_KavoGrid";
    // One header row and sixteen CPU rows. Row r stands for CPU r - 1, so row 1 shows 0 and row 16
    // shows 15.
    g->SetRowCount(17);
    for (int r = 1; r < 17; ++r) {
      g->SetCellSetPri(0, r, QString::number(r - 1));
      g->SetCellSetSec(0, r, QString::number(r - 1));
      g->SetCellSetAll(0, r, QString::number(r - 1));
    }
    g->AdjustColWidths();
    g->AdjustRowHeights();
  };
  // Decides whether the record's figures are to be shown. It returns true only for a CPU number
  // from 0 to 15 whose state has no entry in kOcStates. For a listed state it fills the row itself
  // and returns false; for an unusable CPU number it returns false and leaves the cells alone.
  k.Before = [](TFrKavoGrid* f, int row, const QByteArray& rec) {
    TKavoGrid* g = f->Grid;
    const QByteArray cpuText = rec.mid(L330::SAMPLE_CPU.offset, L330::SAMPLE_CPU.width);
    // The row's id is the CPU text exactly as it stands in the record, untrimmed, and it is set
    // before the number is checked. A row whose CPU number is then refused has already received
    // its id.
    g->IdRowSet(row, QString::fromLatin1(cpuText));
    bool ok = false;
    const int cpu = cpuText.trimmed().toInt(&ok);
    // Comparing the sizes refuses blanks around the number, which toInt alone would accept: " 3"
    // is refused, while "3" and "03" both give CPU 3. An empty or non-numeric text has already
    // failed in toInt.
    if (!ok || cpuText.trimmed().size() != cpuText.size() || cpu < 0 || cpu > 15) return false;
    // As long as no source is installed, each CPU counts as state 0. That state is listed in
    // kOcStates with an empty text, so the row is then blanked and no figures appear even when a
    // good record has arrived.
    const int state = KavoCpuStateSource() ? KavoCpuStateSource()(cpu) : 0;
    for (const OcStateText& s : kOcStates) {
      if (s.State != state) continue;
      // Columns 1 to 41 are emptied first, so that figures from an earlier load don't stay beside
      // the state word. Column 0 is left out and keeps the CPU number.
      for (int c = 1; c < 42; ++c) g->SetCellSetAll(c, row, QString());
      // The state word as it stands, not through the column's number format.
      const auto format = g->OnFormatCell;
      g->OnFormatCell = nullptr;
      g->SetCellSetAll(1, row, s.Text);
      // The handler belongs to the grid, not to this cell, so it has to be put back before any
      // other cell is written. Otherwise later figures would be stored without their column's
      // format.
      g->OnFormatCell = format;
      g->SetHintCellOrig(1, row, s.Hint);
      // State 0 gets the plain colours, since its text is empty; the other listed states appear
      // yellow on black. Hook sets the same hint, font colour and background again when figures
      // return, so a new attribute set here needs its reset there.
      g->GetFontCellOrig(1, row).SetColor(state == 0 ? clWindowText : clYellow);
      g->SetColorCellOrig(1, row, state == 0 ? clBtnFace : clBlack);
      if (f->objectName() == "OC_KavoGrid") g->SetCurrentCell(0, 1);
      return false;
    }
    return true;
  };
  // Works on a row that shows figures. It first takes back the hint and the colours that Before
  // may have left in column 1 when the CPU was down or hung; without that, the first figure of a
  // recovered CPU would stay yellow on black with the old hint.
  k.Hook = [](TFrKavoGrid* f, int row, const QByteArray& rec) {
    TKavoGrid* g = f->Grid;
    g->SetHintCellOrig(1, row, QString());
    g->GetFontCellOrig(1, row).SetColor(clWindowText);
    g->SetColorCellOrig(1, row, clBtnFace);
    // The failure counts: red while their rate and count are both not zero.
    for (int c : {25, 35, 40}) {
      // The three columns are FileSys Map Fail, PipePool Alloc Fail and POSIX Alloc Failures. All
      // are two-valued in kOcColumns, which the next line relies on: for a single-valued column
      // SecOffset and SecWidth would not have been set from the table. Inserting a column before
      // one of them shifts these numbers.
      const KavoColumnRow& col = kOcColumns[size_t(c)];
      const QByteArray p = rec.mid(col.Offset, col.Width).trimmed(), s = rec.mid(col.SecOffset, col.SecWidth).trimmed();
      // A rate of 0.00 or a count of 0 (leading zeros aside) is no failure.
      const auto zero = [](QByteArray t, const char* z) {
        while (t.size() > 1 && t[0] == '0' && t[1] != '.') t.remove(0, 1);
        // By now "0000.00" has become "0.00" and "000" has become "0". The loop drops a leading
        // zero unless a decimal point follows it or it is the only character left, so "0012.50"
        // ends as "12.50" and is not taken for zero.
        return t == z;
      };
      // Both values have to be non-zero. One failure in a long measure window can have a count of
      // 1 and a rate that rounds to 0.00; such a cell keeps the normal colour.
      const bool red = !zero(p, "0.00") && !zero(s, "0");
      // The colour is set in both cases, so a cell that was red in an earlier load returns to
      // normal once the failures have stopped.
      g->GetFontCellOrig(c, row).SetColor(red ? clRed : clWindowText);
    }
  };
  return k;
}

// OSS name servers (and the history variant HON): one row per name server
// from its 328 record, kept in the kind's record list.
KavoKindRow OssNameServerKind() {
  KavoKindRow k;
  k.Code = "ON";
  // As with the OSS CPU kind, the history frame shares this row and is found through its name in
  // this list. Names are separated by blanks and compared whole.
  k.Frames = "ON_KavoGrid HON_KavoGrid";
  k.VariantSheets = "History_TabSheet_OSSNS";
  k.Page = 54;
  k.TabSheet = "OSS_TabSheet_ON";
  k.PanelTop = k.PanelHeight = 0;
  k.ColCount = 34;
  k.FixedCols = 1;
  k.Title = "OSS:Name Servers";
  k.CellSet = 1;
  // Size and reply code come from L328, as do the offsets in kOnColumns and the CPU and pin fields
  // read by the hook. A changed layout thus reaches all of them together.
  k.RecordSize = L328::LENGTH;
  k.ReplyCode = L328::CODE;
  k.GrowStep = 16;
  k.DesignTime = true;
  k.Columns = kOnColumns;
  // The Measure Window Size column, last in the table. Only the kind's copy of the columns is
  // marked, not kOnColumns.
  k.Columns[33].Internal = true;
  k.Hook = [](TFrKavoGrid* f, int row, const QByteArray& rec) {
    using namespace L328;
    // Each part is trimmed by itself, so no padding remains around the comma: a CPU of " 3" and a
    // pin of " 214" give "3,214". The column has no field of its own in kOnColumns, so this hook
    // is the only place here that fills it.
    const QString cpuPin = QString::fromLatin1(rec.mid(SERVER_CPU.offset, SERVER_CPU.width)).trimmed() + "," +
                           QString::fromLatin1(rec.mid(SERVER_PIN.offset, SERVER_PIN.width)).trimmed();
    f->Grid->SetCellSetAll(1, row, cpuPin);
  };
  return k;
}

// The one table behind all lookups, built on the first call and kept until the program ends. No
// kind builder may call KavoKindRows or KavoKindOf while it runs, since entering a static's
// initialisation again from within it is undefined. The first call also has to come after this
// source file's own constants are set up, because the OSS kinds copy kOcColumns and kOnColumns.
std::vector<KavoKindRow>& Rows() {
  static std::vector<KavoKindRow> rows = [] {
    // Order matters when two rows could answer to the same name: SearchKind goes from front to
    // back and takes the first match within each of its passes, so these four are tried before the
    // lists appended below.
    std::vector<KavoKindRow> r{CpuInfoKind(), ErrorKind(), OssCpuKind(), OssNameServerKind()};
    for (KavoKindRow& k : KavoFilesKindRows()) r.push_back(std::move(k));
    for (KavoKindRow& k : KavoHistoryKindRows()) r.push_back(std::move(k));
    for (KavoKindRow& k : KavoFtpKindRows()) r.push_back(std::move(k));
    for (KavoKindRow& k : KavoFileListKindRows()) r.push_back(std::move(k));
    for (KavoKindRow& k : KavoProcessKindRows()) r.push_back(std::move(k));
    for (KavoKindRow& k : KavoAlarmKindRows()) r.push_back(std::move(k));
    for (KavoKindRow& k : KavoSqsKindRows()) r.push_back(std::move(k));
    for (KavoKindRow& k : KavoSqlmpKindRows()) r.push_back(std::move(k));
    for (KavoKindRow& k : KavoExpandKindRows()) r.push_back(std::move(k));
    for (KavoKindRow& k : KavoSubsysKindRows()) r.push_back(std::move(k));
#ifdef KAVO_TEST_HOOKS
    // Test builds refuse an unsound kind row at start-up.
    for (const KavoKindRow& k : r)
      if (QStringList faults = KavoCheckKindRow(k); !faults.isEmpty())
        qFatal("kind row %s: %s", k.Code, qPrintable(faults.join("; ")));
#endif
    // Reached in a test build only when each row came through KavoCheckKindRow without a fault, as
    // qFatal ends the program. Other builds skip the check, so a new or changed kind should be
    // started once with KAVO_TEST_HOOKS defined.
    return r;
  }();
  return rows;
}

}  // namespace

// Hands out the live table, not a copy. A loop over it must not add or remove kinds, because
// either can move the rows under the loop.
const std::vector<KavoKindRow>& KavoKindRows() { return Rows(); }

// The returned reference is both setter and getter: assigning to it installs the source. It stays
// empty until then, and calling an empty std::function throws, so a caller has to test it first,
// as the OSS CPU kind's Before does.
std::function<int(int cpu)>& KavoCpuStateSource() {
  static std::function<int(int cpu)> source;
  return source;
}

namespace {
// The rows already looked up by code or frame name; emptied whenever the
// table changes (the rows may move then).
QHash<QString, const KavoKindRow*>& FoundKinds() {
  // Codes that match no kind are kept as well, with a null pointer. This spares a repeated search
  // of the whole table, and it is also why adding a row must empty the cache: a code that failed
  // before could otherwise never find its new row.
  static QHash<QString, const KavoKindRow*> found;
  return found;
}

// Searches in two passes, first by code and then by frame name. Thus a kind's own code wins over a
// frame name listed by an earlier row. Returns null when neither pass finds anything.
const KavoKindRow* SearchKind(const QString& code) {
  for (const KavoKindRow& k : Rows())
    if (code == k.Code) return &k;
  // Lets a variant's short name find the row it shares: "HOC" is no kind's code, but it becomes
  // "HOC_KavoGrid", which the OC row lists among its frames.
  const QString frame = code + "_KavoGrid";
  for (const KavoKindRow& k : Rows()) {
    // Splitting the list makes the comparison one of whole names. A plain substring search would
    // find "OC_KavoGrid" inside "HOC_KavoGrid" and could match the wrong kind.
    const QStringList frames = QString(k.Frames).split(' ', Qt::SkipEmptyParts);
    // A frame named otherwise ("ELI_KavoGrid_TCP") is found by its whole name.
    if (frames.contains(frame) || frames.contains(code)) return &k;
  }
  return nullptr;
}
}  // namespace

// Accepts a kind code, a variant's short name or a full frame name, and returns null if nothing
// matches. The pointer leads into the table itself, so it holds only until the next KavoAddKindRow
// or KavoRemoveKindRow; look the kind up again after either. Table and cache have no lock, so
// calls must not overlap between threads.
const KavoKindRow* KavoKindOf(const QString& code) {
  auto& found = FoundKinds();
  const auto it = found.constFind(code);
  // Tests for presence, not for a non-null pointer, so a remembered miss is returned as null
  // without a new search.
  if (it != found.cend()) return *it;
  const KavoKindRow* k = SearchKind(code);
  found.insert(code, k);
  return k;
}

const KavoKindRow* KavoKindOfFrame(const QString& frame) {
  // The suffix has nine characters, so "HOC_KavoGrid" is looked up as "HOC". A name that carries
  // more after it, such as "ELI_KavoGrid_TCP", is passed on whole and matched in SearchKind's
  // second pass.
  return KavoKindOf(frame.endsWith("_KavoGrid") ? frame.chopped(9) : frame);
}

// Replaces a kind of the same code, or adds a new one. A replaced row does not keep its place but
// moves to the end of the table, which changes the order in which SearchKind meets it. The row
// does not pass through the start-up check in Rows.
void KavoAddKindRow(KavoKindRow row) {
  KavoRemoveKindRow(row.Code);
  FoundKinds().clear();
  // Growing the vector can move all its rows, which is why no pointer may be left in the cache at
  // this point. The row is moved from only now, after its Code was used above.
  Rows().push_back(std::move(row));
}

// Removes each row with this code; a code not in the table changes no row. The cache is emptied in
// either case.
void KavoRemoveKindRow(const QString& code) {
  FoundKinds().clear();
  auto& r = Rows();
  // Erasing shifts the later rows forward, so an old pointer might lead to a different kind
  // without any visible error. That is why the whole cache is dropped and not just the entry for
  // this code.
  r.erase(std::remove_if(r.begin(), r.end(), [&](const KavoKindRow& k) { return code == k.Code; }), r.end());
}

// Collects the faults of a row as texts and goes on after the first one, so that a single run
// shows them all. An empty list means that these checks found nothing; frame names, tab sheets and
// hooks are not looked at.
QStringList KavoCheckKindRow(const KavoKindRow& k) {
  QStringList f;
  if (int(k.Columns.size()) != k.ColCount)
    f << QString("%1 column rows for ColCount %2").arg(k.Columns.size()).arg(k.ColCount);
  for (size_t i = 0; i < k.Columns.size(); ++i) {
    const KavoColumnRow& c = k.Columns[i];
    // Code such as Columns[41].Internal uses the column number as an index, so each entry has to
    // stand at the place its Col names. Two swapped entries give two faults, one for each.
    if (c.Col != int(i)) f << QString("column row %1 defines column %2").arg(i).arg(c.Col);
    // A negative offset means that there is no field and passes. Otherwise the width must be
    // positive and the field must end within the record: with a RecordSize of 9426, offset 9420
    // and width 6 end at 9426 and pass, while width 7 is reported.
    auto outside = [&](int off, int w) { return off >= 0 && (w <= 0 || off + w > k.RecordSize); };
    // The primary field matters only if the column shows it, the secondary only if the column is
    // two-valued. A column that a hook fills can therefore have Shown set to None and leave its
    // offset unused.
    if ((c.Shown != KavoShown::None && outside(c.Offset, c.Width)) || (c.TwoValued && outside(c.SecOffset, c.SecWidth)))
      f << QString("column %1 lies outside the %2-byte record").arg(c.Col).arg(k.RecordSize);
  }
  // Equal numbers are allowed; only a fixed count above the column count is a fault.
  if (k.FixedCols > k.ColCount) f << "more fixed columns than columns";
  return f;
}

// ------------------------------------------------------------ row-load handlers

const std::vector<KavoLoadRowHandler>& KavoLoadRowHandlers() {
  // clang-format off
  static const std::vector<KavoLoadRowHandler> h = {
    {"KavoGrid_AA_LoadRow", "TFrAlarms", "UT_KavoGrid_AA_LoadRow", false},
    {"KavoGrid_AL_LoadRow", "TFrAlarms", "UT_KavoGrid_AL_LoadRow", false},
    {"KavoGrid_AP_LoadRow", "TFrProcesses", "UT_KavoGrid_AP_LoadRow", true},
    {"KavoGrid_CI_LoadRow", "TFrCpus", "UT_KavoGrid_CI_LoadRow", false},
    {"KavoGrid_DE_LoadRow", "TFrFiles", "UT_KavoGrid_DE_LoadRow", true},
    {"KavoGrid_DF_LoadRow", "TFrFiles", "UT_KavoGrid_DF_LoadRow", true},
    {"KavoGrid_DO_LoadRow", "TFrFiles", "UT_KavoGrid_DO_LoadRow", true},
    {"KavoGrid_EDL_LoadRow", "TFrSubSystems", "UT_KavoGrid_EDL_LoadRow", false},
    {"KavoGrid_EDL2_LoadRow", "TFrSubSystems", "UT_KavoGrid_EDL2_LoadRow", false},
    {"KavoGrid_EDMC_LoadRow", "TFrSubSystems", "UT_KavoGrid_EDMC_LoadRow", false},
    {"KavoGrid_EDP_LoadRow", "TFrSubSystems", "UT_KavoGrid_EDP_LoadRow", false},
    {"KavoGrid_EDP2_LoadRow", "TFrSubSystems", "UT_KavoGrid_EDP2_LoadRow", false},
    {"KavoGrid_EDS_LoadRow", "TFrSubSystems", "UT_KavoGrid_EDS_LoadRow", false},
    {"KavoGrid_ELI_ATM_LoadRow", "TFrSubSystems", "UT_KavoGrid_ELI_ATM_LoadRow", false},
    {"KavoGrid_ELI_CSM_LoadRow", "TFrSubSystems", "UT_KavoGrid_ELI_CSM_LoadRow", false},
    {"KavoGrid_ELI_NAM_LoadRow", "TFrSubSystems", "UT_KavoGrid_ELI_NAM_LoadRow", false},
    {"KavoGrid_ELI_TCPIP_LoadRow", "TFrSubSystems", "UT_KavoGrid_ELI_TCP_LoadRow", false},
    {"KavoGrid_ELS_LoadRow", "TFrSubSystems", "UT_KavoGrid_ELS_LoadRow", false},
    {"KavoGrid_ELT_ATM_LoadRow", "TFrSubSystems", "UT_KavoGrid_ELT_ATM_LoadRow", false},
    {"KavoGrid_ELT_CSM_LoadRow", "TFrSubSystems", "UT_KavoGrid_ELT_CSM_LoadRow", false},
    {"KavoGrid_ELT_NAM_LoadRow", "TFrSubSystems", "UT_KavoGrid_ELT_NAM_LoadRow", false},
    {"KavoGrid_ELT_NCSM_LoadRow", "TFrSubSystems", "UT_KavoGrid_ELT_NCSM_LoadRow", false},
    {"KavoGrid_ELT_TCPIP_LoadRow", "TFrSubSystems", "UT_KavoGrid_ELT_TCP_LoadRow", false},
    {"KavoGrid_EPI_LoadRow", "TFrSubSystems", "UT_KavoGrid_EPI_LoadRow", false},
    {"KavoGrid_EPS_LoadRow", "TFrSubSystems", "UT_KavoGrid_EPS_LoadRow", false},
    {"KavoGrid_EPT_LoadRow", "TFrSubSystems", "UT_KavoGrid_EPT_LoadRow", false},
    {"KavoGrid_FC_LoadRow", "TFrFiles", "UT_KavoGrid_FC_LoadRow", false},
    {"KavoGrid_FDA_LoadRow", "TFrFiles", "UT_KavoGrid_FDA_LoadRow", false},
    {"KavoGrid_FDAF_LoadRow", "TFrFiles", "UT_KavoGrid_FDAF_LoadRow", false},
    {"KavoGrid_FDF_LoadRow", "TFrFiles", "UT_KavoGrid_FF_LoadRow", true},
    {"KavoGrid_FDP_LoadRow", "TFrFiles", "UT_KavoGrid_FDP_LoadRow", false},
    {"KavoGrid_FE_LoadRow", "TFrFiles", "UT_KavoGrid_FE_LoadRow", true},
    {"KavoGrid_FF_LoadRow", "TFrFiles", "UT_KavoGrid_FF_LoadRow", true},
    {"KavoGrid_FO_LoadRow", "TFrFiles", "UT_KavoGrid_FO_LoadRow", true},
    {"KavoGrid_FS_LoadRow", "TFrFiles", "UT_KavoGrid_FS_LoadRow", false},
    {"KavoGrid_FTPNS_LoadRow", "TFrSystems", "UT_KavoGrid_FTPNS_LoadRow", false},
    {"KavoGrid_FTPOS_LoadRow", "TFrSystems", "UT_KavoGrid_FTPOS_LoadRow", false},
    {"KavoGrid_FTPPC_LoadRow", "TFrSystems", "UT_KavoGrid_FTPPC_LoadRow", false},
    {"KavoGrid_FV_LoadRow", "TFrFiles", "UT_KavoGrid_FV_LoadRow", false},
    {"KavoGrid_HC_LoadRow", "TFrHistory", "UT_KavoGrid_HC_LoadRow", false},
    {"KavoGrid_HD_LoadRow", "TFrHistory", "UT_KavoGrid_HP_LoadRow", false},
    {"KavoGrid_HOC_LoadRow", "TFrHistory", "UT_KavoGrid_OC_LoadRow", false},
    {"KavoGrid_HON_LoadRow", "TFrHistory", "UT_KavoGrid_ON_LoadRow", false},
    {"KavoGrid_HP_LoadRow", "TFrHistory", "UT_KavoGrid_HP_LoadRow", false},
    {"KavoGrid_LF_LoadRow", "TFrAlarms", "UT_KavoGrid_LF_LoadRow", false},
    {"KavoGrid_MPDE_LoadRow", "TFrProcesses", "UT_KavoGrid_DE2_LoadRow", false},
    {"KavoGrid_MPDO_LoadRow", "TFrProcesses", "UT_KavoGrid_DO2_LoadRow", false},
    {"KavoGrid_MPFE_LoadRow", "TFrProcesses", "UT_KavoGrid_FE2_LoadRow", false},
    {"KavoGrid_MPFE2_LoadRow", "TFrProcesses", "UT_KavoGrid_FE2_LoadRow", false},
    {"KavoGrid_MPSFE_LoadRow", "TFrProcesses", "UT_KavoGrid_FE2_LoadRow", false},
    {"KavoGrid_MPSQS_LoadRow", "TFrProcesses", "UT_KavoGrid_SQS_LoadRow", false},
    {"KavoGrid_OC_LoadRow", "TFrSubSystems", "UT_KavoGrid_OC_LoadRow", false},
    {"KavoGrid_ON_LoadRow", "TFrSubSystems", "UT_KavoGrid_ON_LoadRow", false},
    {"KavoGrid_PE_LoadRow", "TFrProcesses", "UT_KavoGrid_PE_LoadRow", true},
    {"KavoGrid_SC_LoadRow", "TFrSubSystems", "UT_KavoGrid_SC_LoadRow", false},
    {"KavoGrid_SD_LoadRow", "TFrSubSystems", "UT_KavoGrid_SD_LoadRow", false},
    {"KavoGrid_SJ_LoadRow", "TFrSubSystems", "UT_KavoGrid_SJ_LoadRow", true},
    {"KavoGrid_SL_LoadRow", "TFrSubSystems", "UT_KavoGrid_SL_LoadRow", false},
    {"KavoGrid_SP_LoadRow", "TFrSubSystems", "UT_KavoGrid_SP_LoadRow", false},
    {"KavoGrid_SQB_LoadRow", "TFrFiles", "UT_KavoGrid_SQB_LoadRow", false},
    {"KavoGrid_SQCS_LoadRow", "TFrFiles", "UT_KavoGrid_SQCS_LoadRow", false},
    {"KavoGrid_SQCU_LoadRow", "TFrFiles", "UT_KavoGrid_SQCU_LoadRow", false},
    {"KavoGrid_SQF_LoadRow", "TFrFiles", "UT_KavoGrid_SQF_LoadRow", false},
    {"KavoGrid_SQI_LoadRow", "TFrFiles", "UT_KavoGrid_SQI_LoadRow", false},
    {"KavoGrid_SQP_LoadRow", "TFrFiles", "UT_KavoGrid_SQP_LoadRow", false},
    {"KavoGrid_SQPG_LoadRow", "TFrFiles", "UT_KavoGrid_SQPG_LoadRow", false},
    {"KavoGrid_SQS_LoadRow", "TFrFiles", "UT_KavoGrid_SQS_LoadRow", false},
    {"KavoGrid_SQT_LoadRow", "TFrFiles", "UT_KavoGrid_SQT_LoadRow", false},
    {"KavoGrid_SQTDB_LoadRow", "TFrFiles", "UT_KavoGrid_SQB_LoadRow", false},
    {"KavoGrid_SQTDI_LoadRow", "TFrFiles", "UT_KavoGrid_SQI_LoadRow", false},
    {"KavoGrid_SQTDP_LoadRow", "TFrFiles", "UT_KavoGrid_SQP_LoadRow", false},
    {"KavoGrid_SQTDT_LoadRow", "TFrFiles", "UT_KavoGrid_SQT_LoadRow", false},
    {"KavoGrid_SQTDU_LoadRow", "TFrFiles", "UT_KavoGrid_SQU_LoadRow", true},
    {"KavoGrid_SQU_LoadRow", "TFrFiles", "UT_KavoGrid_SQU_LoadRow", true},
    {"KavoGrid_SS_LoadRow", "TFrSubSystems", "UT_KavoGrid_SS_LoadRow", false},
    {"KavoGrid_TPI_LoadRow", "TFrSubSystems", "UT_KavoGrid_TPI_LoadRow", false},
    {"KavoGrid_TPS_LoadRow", "TFrSubSystems", "UT_KavoGrid_TPS_LoadRow", true},
    {"KavoGrid_TR_LoadRow", "TFrSubSystems", "UT_KavoGrid_TR_LoadRow", false},
    {"KavoGrid_TSI_LoadRow", "TFrSubSystems", "UT_KavoGrid_TSI_LoadRow", false},
  };
  // clang-format on
  return h;
}

// Strips the fixed parts from a handler or decoder name: "KavoGrid_FDF_LoadRow" gives "FDF" and
// "UT_KavoGrid_FF_LoadRow" gives "FF". A part that is absent is skipped, so a bare "FF" comes back
// unchanged.
QString KavoKindInName(const char* name) {
  QString n = name;
  // Has to come before the next test, which looks for "KavoGrid_" only at the start of what is
  // left.
  if (n.startsWith("UT_")) n.remove(0, 3);
  if (n.startsWith("KavoGrid_")) n.remove(0, 9);
  if (n.endsWith("_LoadRow")) n.chop(8);
  return n;
}

// The kind whose decoder the handler uses, which can differ from the handler's own kind: the FDF
// handler decodes with FF, HOC with OC, and MPFE, MPFE2 and MPSFE all with FE2.
QString KavoDecoderKind(const KavoLoadRowHandler& h) { return KavoKindInName(h.Decoder); }

// Finds the entry by the kind in its handler name, not by the decoder's kind, so "HOC" gives the
// HOC entry although its decoder is the one of OC. Returns null for a kind without a handler.
const KavoLoadRowHandler* KavoLoadRowHandlerOf(const QString& kind) {
  // The table never changes: each kind is searched for once.
  static QHash<QString, const KavoLoadRowHandler*> found;
  const auto it = found.constFind(kind);
  if (it != found.cend()) return *it;
  const KavoLoadRowHandler* hit = nullptr;
  for (const KavoLoadRowHandler& h : KavoLoadRowHandlers()) {
    const QString k = KavoKindInName(h.Handler);
    // The two TCP/IP handlers spell their kind with TCPIP while their decoders use TCP, so both
    // spellings are accepted: "ELI_TCPIP" and "ELI_TCP" lead to the same entry. The name is copied
    // first because replace changes the string it is called on.
    if (k == kind || QString(k).replace("TCPIP", "TCP") == kind) {
      hit = &h;
      break;
    }
  }
  // Misses are stored as null too. Unlike the pointers in FoundKinds, these stay good for the
  // whole run, as they lead into a constant table that is built once.
  found.insert(kind, hit);
  return hit;
}

// Makes a column from explicit offsets and sizes and stores each argument as given, without the
// tests in Col and OssCol. A caller whose column has no field must itself pass a negative offset,
// since an offset of 0 with width 0 is reported by KavoCheckKindRow if the column shows it.
// Internal is not among the arguments and has to be set on the result.
KavoColumnRow KavoColumn(int col, const char* header, unsigned char sf, T_Align align, int format, bool two, int size, int off,
                         int w, int soff, int sw, KavoShown shown, const char* hint) {
  KavoColumnRow c;
  c.Col = col;
  c.Header = header;
  c.SortFilter = sf;
  c.Align = align;
  c.Format = format;
  c.TwoValued = two;
  c.FieldSize = size;
  c.Offset = off;
  c.Width = w;
  // Stored even when two is false. KavoCheckKindRow ignores the secondary pair in that case, so a
  // wrong offset here would surface only once the column is made two-valued.
  c.SecOffset = soff;
  c.SecWidth = sw;
  c.Shown = shown;
  c.Hint = hint;
  return c;
}
