// The process kinds: All Processes (AP, the 217 status of every process)
// and Process Entity (PE, the Measure PROCESS counters of 325), both kept in
// the row dataset. The process detail kinds reuse the disk, file and SQL
// statement kinds (kavo_kinds_files.cpp).
#include <QStringList>

#include "client/grid/kavo_frame.h"
#include "client/net/kavo_lib.h"
#include "client/net/kavo_util.h"
#include "client/views/kavo_kinds.h"
#include "server/wire/layouts/wire_layouts.h"

namespace {

// A short alias keeps each column definition on one line. Default arguments do not carry over to a
// call through a function pointer, so every row below spells out all thirteen arguments, including
// -1 and 0 where there is no second field. The deduction with auto also needs KavoColumn to have a
// single overload.
constexpr auto* C = &KavoColumn;

// A text field that ends early at a NUL character.
QString Part(const QByteArray& rec, int off, int w) {
  // The mid call clips to the record, so a record shorter than the layout gives a shorter or empty
  // field and never a read past its end. The copy is needed because the next step cuts it and the
  // record itself must stay as received.
  QByteArray f = rec.mid(off, w);
  // Everything from the first NUL on is dropped, so bytes left behind the terminator do not reach
  // a cell. For example the six bytes A, B, NUL, C, D, E give "AB", and a field that starts with
  // NUL gives an empty string. Blanks are kept here, which is why callers that compare or convert
  // the text trim it themselves.
  if (const qsizetype nul = f.indexOf('\0'); nul >= 0) f.truncate(nul);
  // Latin-1 maps each byte to exactly one character, so the conversion cannot fail and the text is
  // as long as the bytes that were kept.
  return QString::fromLatin1(f);
}

// Takes the offset and the width from the same layout entry, so a caller cannot pair the position
// of one field with the size of another. All the functions below that build or test text go
// through this overload.
QString Part(const QByteArray& rec, const WIRE_FIELD& f) { return Part(rec, f.offset, f.width); }

// Joins the two fields first and trims only the outside of the result, so padding between the
// comma and the PIN stays. With a CPU of " 3" and a PIN of "   45" the text is "3,   45". The All
// Processes kind uses this form; the Process Entity kind uses TrimmedCpuPin, which gives "3,45"
// for the same input.
QString CpuPin(const QByteArray& rec, const WIRE_FIELD& cpu, const WIRE_FIELD& pin) {
  // Trimming after the join removes the blanks before the CPU and after the PIN. Two blank fields
  // still leave the comma, so the result is never empty.
  return (Part(rec, cpu) + "," + Part(rec, pin)).trimmed();
}

// Trims each part before the join, so no blank remains next to the comma. When both fields are
// blank the result is exactly ",", and PeRow depends on that value to recognise a process without
// an ancestor. A change of separator here must be made there as well.
QString TrimmedCpuPin(const QByteArray& rec, const WIRE_FIELD& cpu, const WIRE_FIELD& pin) {
  // Both parts are trimmed on their own; a single trim after the join would leave the padding in
  // front of the PIN. A CPU of "12" and a PIN of "  301 " become "12,301".
  return Part(rec, cpu).trimmed() + "," + Part(rec, pin).trimmed();
}

// Builds the column table of the All Processes kind in two steps: the literal list ties each
// column to a field of the 217 layout, and the lines after it adjust single entries by position.
// Those adjustments index the vector with the column id, so a column's id must equal its place in
// the list. ApColours also addresses cells by these ids, and the count of 76 is repeated in
// KavoProcessKindRows. Inserting or moving a column means changing all of these together.
std::vector<KavoColumnRow> ApColumns() {
  // Several columns read the same bytes on purpose. Columns 0 and 74 use the CPU field, 2 and 75
  // the PIN field, and 69 and 70 the OSS path, once with size 50 and once with 1024. Columns 54 to
  // 64 are the elements 0 to 10 of the one repeated field SPACES, so their order must follow the
  // order in the record. No column here has a second, non-rated field, hence the -1 and 0 in every
  // row.
  std::vector<KavoColumnRow> c = {
      C(0, "CPU,PIN", 1, al_Left, 5, false, 8, L217::CPU.offset, L217::CPU.width, -1, 0, KavoShown::Computed, "CPU,PIN of Process"),
      C(1, "Process", 1, al_Left, 1, false, 17, L217::NAME17.offset, L217::NAME17.width, -1, 0, KavoShown::Raw, "Process Name\n The name will be orange if any error occured\n  obtaining the information (i.e. a Device Info Failure)"),
      C(2, "LH", 1, al_Center, 1, false, 1, L217::PIN.offset, L217::PIN.width, -1, 0, KavoShown::Raw, "Low Pin or High Pin process"),
      C(3, "B", 3, al_Center, 6, false, 1, L217::BACKUP.offset, L217::BACKUP.width, -1, 0, KavoShown::Raw, "Backup process"),
      C(4, "IPri", 2, al_Right, 3, false, 5, L217::INITIAL_PRIORITY.offset, L217::INITIAL_PRIORITY.width, -1, 0, KavoShown::Raw, "Processes initial priority\n YELLOW if Disk altered by system\n RED if Process altered by system"),
      C(5, "CPri", 2, al_Right, 3, false, 5, L217::PRIORITY.offset, L217::PRIORITY.width, -1, 0, KavoShown::Raw, "Processes current priority\n YELLOW if Disk altered by system\n RED if Process altered by system"),
      C(6, "PT", 1, al_Center, 1, false, 1, L217::PROCESS_TYPE.offset, L217::PROCESS_TYPE.width, -1, 0, KavoShown::Raw, "Process Type\n G = Guardian\n O = OSS\n ? = unknown"),
      C(7, "QLen", 2, al_Right, 3, false, 5, L217::RECEIVE_QUEUE.offset, L217::RECEIVE_QUEUE.width, -1, 0, KavoShown::Raw, "$Receive Queue Length"),
      C(8, "P", 3, al_Center, 6, false, 1, L217::PRIVILEGED.offset, L217::PRIVILEGED.width, -1, 0, KavoShown::Raw, "Process is Privileged"),
      C(9, "F", 3, al_Center, 6, false, 1, L217::FAULTING.offset, L217::FAULTING.width, -1, 0, KavoShown::Raw, "Process is PageFaulting"),
      C(10, "R", 3, al_Center, 6, false, 1, L217::READY.offset, L217::READY.width, -1, 0, KavoShown::Raw, "Process is on Ready list"),
      C(11, "I", 3, al_Center, 6, false, 1, L217::INSPECT.offset, L217::INSPECT.width, -1, 0, KavoShown::Raw, "Process is in Inspect"),
      C(12, "FL", 3, al_Center, 6, false, 1, L217::FORCED_LOW.offset, L217::FORCED_LOW.width, -1, 0, KavoShown::Raw, "Process forced Low"),
      C(13, "O", 3, al_Center, 6, false, 1, L217::LOGGED_ON.offset, L217::LOGGED_ON.width, -1, 0, KavoShown::Raw, "Process logged On"),
      C(14, "S", 3, al_Center, 6, false, 1, L217::SAFEGUARD_LOGON.offset, L217::SAFEGUARD_LOGON.width, -1, 0, KavoShown::Raw, "Safeguard Authenticated logon"),
      C(15, "L", 3, al_Center, 6, false, 1, L217::LICENSED.offset, L217::LICENSED.width, -1, 0, KavoShown::Raw, "Process Licensed"),
      C(16, "D", 3, al_Center, 6, false, 1, L217::DEFINES.offset, L217::DEFINES.width, -1, 0, KavoShown::Raw, "Defines Enabled"),
      C(17, "C", 3, al_Center, 6, false, 1, L217::REMOTE_CREATOR.offset, L217::REMOTE_CREATOR.width, -1, 0, KavoShown::Raw, "Remote Creator"),
      C(18, "?", 3, al_Center, 6, false, 1, L217::QUALIFIER_INFO.offset, L217::QUALIFIER_INFO.width, -1, 0, KavoShown::Raw, "Qualifier Info Available"),
      C(19, "N", 3, al_Center, 6, false, 1, L217::NATIVE.offset, L217::NATIVE.width, -1, 0, KavoShown::Raw, "Native Mode"),
      C(20, "SP", 3, al_Center, 6, false, 1, L217::SYSTEM_PROCESS.offset, L217::SYSTEM_PROCESS.width, -1, 0, KavoShown::Raw, "System Process"),
      C(21, "T", 3, al_Center, 6, false, 1, L217::TEMPORARY_SYSTEM.offset, L217::TEMPORARY_SYSTEM.width, -1, 0, KavoShown::Raw, "Temporary System Process"),
      C(22, "M", 3, al_Center, 6, false, 1, L217::NO_MESSAGES.offset, L217::NO_MESSAGES.width, -1, 0, KavoShown::Raw, "Not accepting Messages"),
      C(23, "@", 3, al_Center, 6, false, 1, L217::MEMORY_BREAKPOINT.offset, L217::MEMORY_BREAKPOINT.width, -1, 0, KavoShown::Raw, "System Code Break Point(@)\n Process in a memory access breakpoint in system code"),
      C(24, "*", 3, al_Center, 6, false, 1, L217::PENDING.offset, L217::PENDING.width, -1, 0, KavoShown::Raw, "Process in a pending process state(*)"),
      C(25, "Mem", 2, al_Right, 4, false, 7, L217::MEMORY_MB.offset, L217::MEMORY_MB.width, -1, 0, KavoShown::Raw, "Process memory used (MB)"),
      C(26, "MemBytes", 2, al_Right, 4, false, 19, L217::MEMORY_BYTES.offset, L217::MEMORY_BYTES.width, -1, 0, KavoShown::Raw, "Process memory used (Bytes)"),
      C(27, "Object", 1, al_Left, 1, false, 47, L217::OBJECT.offset, L217::OBJECT.width, -1, 0, KavoShown::Raw, "Object File Name"),
      C(28, "Sec", 1, al_Center, 1, false, 4, L217::FILE_SECURITY.offset, L217::FILE_SECURITY.width, -1, 0, KavoShown::Raw, "Process File Security\n The default security for files created by this program"),
      C(29, "%wt", 2, al_Center, 1, false, 3, L217::WAIT_STATE.offset, L217::WAIT_STATE.width, -1, 0, KavoShown::Raw, "Process Wait state"),
      C(30, "State", 1, al_Left, 1, false, 2, L217::STATE_CODE.offset, L217::STATE_CODE.width, -1, 0, KavoShown::Raw, "Process State"),
      C(31, "Process State", 1, al_Left, 1, false, 34, L217::STATE_TEXT.offset, L217::STATE_TEXT.width, -1, 0, KavoShown::Raw, "Process State"),
      C(32, "StopMode", 1, al_Left, 1, false, 12, L217::STOP_MODE.offset, L217::STOP_MODE.width, -1, 0, KavoShown::Raw, "Process StopMode"),
      C(33, "SQ", 2, al_Right, 3, false, 1, L217::STOP_QUEUE.offset, L217::STOP_QUEUE.width, -1, 0, KavoShown::Raw, "Stop Request Queue Len"),
      C(34, "PAID", 1, al_Center, 5, false, 12, L217::ACCESS_ID.offset, L217::ACCESS_ID.width, -1, 0, KavoShown::Raw, "Process Access ID (PAID)\n (Used for security checks such as access to a disk file)"),
      C(35, "Login Name", 1, al_Left, 1, false, 32, L217::LOGIN.offset, L217::LOGIN.width, -1, 0, KavoShown::Raw, "Actual User Id or Alias used to logon\n (also shows name started under if not yet logged on)"),
      C(36, "CAID", 1, al_Center, 5, false, 12, L217::CREATOR_ID.offset, L217::CREATOR_ID.width, -1, 0, KavoShown::Raw, "Creator Access ID (CAID)\n Identifies the user who created the process and is normally used,\n often with the PAID, for security checks on interprocess\n operations such as stopping a process or creating a backup\n for a process (i.e. 255,255)"),
      C(37, "CreatedTime", 4, al_Left, 8, false, 20, L217::CREATED.offset, L217::CREATED.width, -1, 0, KavoShown::DateTime20, "Process creation date & time\n Date Format = (the workstation's short date format)"),
      C(38, "Ancestor", 1, al_Left, 1, false, 18, L217::ANCESTOR.offset, L217::ANCESTOR.width, -1, 0, KavoShown::Raw, "Process ancestor"),
      C(39, "Mom", 1, al_Left, 1, false, 47, L217::PARENT.offset, L217::PARENT.width, -1, 0, KavoShown::Raw, "Mom process"),
      C(40, "GMom", 1, al_Left, 1, false, 47, L217::JOB_ANCESTOR.offset, L217::JOB_ANCESTOR.width, -1, 0, KavoShown::Raw, "GMom (Job Ancestor)"),
      C(41, "JobId", 2, al_Right, 3, false, 5, L217::JOB_ID.offset, L217::JOB_ID.width, -1, 0, KavoShown::Raw, "Job ID"),
      C(42, "Type", 2, al_Center, 3, false, 5, L217::DEVICE_TYPE_NOW.offset, L217::DEVICE_TYPE_NOW.width, -1, 0, KavoShown::Raw, "Device Type currently"),
      C(43, "SubT", 2, al_Center, 3, false, 5, L217::DEVICE_SUBTYPE_NOW.offset, L217::DEVICE_SUBTYPE_NOW.width, -1, 0, KavoShown::Raw, "Device SubType currently"),
      C(44, "Device", 1, al_Left, 1, false, 40, L217::DEVICE_TEXT_NOW.offset, L217::DEVICE_TEXT_NOW.width, -1, 0, KavoShown::Raw, "Device Description currently"),
      C(45, "STyp", 2, al_Center, 3, false, 5, L217::DEVICE_TYPE.offset, L217::DEVICE_TYPE.width, -1, 0, KavoShown::Raw, "Device Type as started"),
      C(46, "SSub", 2, al_Center, 3, false, 5, L217::DEVICE_SUBTYPE.offset, L217::DEVICE_SUBTYPE.width, -1, 0, KavoShown::Raw, "Device SubType as started"),
      C(47, "SDevice", 1, al_Left, 1, false, 40, L217::DEVICE_TEXT.offset, L217::DEVICE_TEXT.width, -1, 0, KavoShown::Raw, "Device Description as started"),
      C(48, "HomeTerm", 1, al_Left, 1, false, 47, L217::HOME_TERMINAL.offset, L217::HOME_TERMINAL.width, -1, 0, KavoShown::Raw, "Home Terminal"),
      C(49, "ProcessTime", 2, al_Right, 3, false, 20, L217::PROCESS_TIME.offset, L217::PROCESS_TIME.width, -1, 0, KavoShown::Raw, "Process Time(in seconds)"),
      C(50, "Swap", 2, al_Right, 4, false, 10, L217::SWAP_GUARANTEED.offset, L217::SWAP_GUARANTEED.width, -1, 0, KavoShown::Raw, "Amount of swap space guaranteed\n (i.e. virtual memory reserved) for the process in Bytes"),
      C(51, "PFS Curr", 2, al_Right, 4, false, 10, L217::PFS_CURRENT.offset, L217::PFS_CURRENT.width, -1, 0, KavoShown::Raw, "PFS Current"),
      C(52, "PFS High", 2, al_Right, 4, false, 10, L217::PFS_HIGH.offset, L217::PFS_HIGH.width, -1, 0, KavoShown::Raw, "PFS Highwater"),
      C(53, "PFS Conf", 2, al_Right, 4, false, 10, L217::PFS_CONFIGURED.offset, L217::PFS_CONFIGURED.width, -1, 0, KavoShown::Raw, "PFS Configured"),
      C(54, "MStakOrig", 2, al_Right, 3, false, 10, L217::SPACES.at(0), L217::SPACES.width, -1, 0, KavoShown::Raw, "Main Stack Origin Address"),
      C(55, "MStakSizC", 2, al_Right, 4, false, 10, L217::SPACES.at(1), L217::SPACES.width, -1, 0, KavoShown::Raw, "Main Stack Size Currently"),
      C(56, "MStakSizM", 2, al_Right, 4, false, 10, L217::SPACES.at(2), L217::SPACES.width, -1, 0, KavoShown::Raw, "Main Stack Size Maximum"),
      C(57, "PStakOrig", 2, al_Right, 3, false, 10, L217::SPACES.at(3), L217::SPACES.width, -1, 0, KavoShown::Raw, "Privileged Stack Origin Address"),
      C(58, "PStakSizC", 2, al_Right, 4, false, 10, L217::SPACES.at(4), L217::SPACES.width, -1, 0, KavoShown::Raw, "Privileged Stack Size Currently"),
      C(59, "PStakSizM", 2, al_Right, 4, false, 10, L217::SPACES.at(5), L217::SPACES.width, -1, 0, KavoShown::Raw, "Privileged Stack Size Maximum"),
      C(60, "GDataOrig", 2, al_Right, 3, false, 10, L217::SPACES.at(6), L217::SPACES.width, -1, 0, KavoShown::Raw, "Global Data Origin Address"),
      C(61, "GDataSize", 2, al_Right, 4, false, 10, L217::SPACES.at(7), L217::SPACES.width, -1, 0, KavoShown::Raw, "Global Data Size"),
      C(62, "NHeapOrig", 2, al_Right, 3, false, 10, L217::SPACES.at(8), L217::SPACES.width, -1, 0, KavoShown::Raw, "Native Heap origin Address"),
      C(63, "NHeapSizC", 2, al_Right, 4, false, 10, L217::SPACES.at(9), L217::SPACES.width, -1, 0, KavoShown::Raw, "Native Heap Size Currently"),
      C(64, "NHeapSizM", 2, al_Right, 4, false, 10, L217::SPACES.at(10), L217::SPACES.width, -1, 0, KavoShown::Raw, "Native Heap Size Maximum"),
      C(65, "Page Faults", 2, al_Right, 4, false, 10, L217::PAGE_FAULTS.offset, L217::PAGE_FAULTS.width, -1, 0, KavoShown::Raw, "Page Faults\n Number of times a page of memory was required\n but it was on disk causing the process to pause\n while it is read from disk\n (note that this is only a 32 bit value and could wrap\n  under extremely heavy memory conditions)"),
      C(66, "DI Error", 2, al_Right, 3, false, 5, L217::DEVICE_ERROR.offset, L217::DEVICE_ERROR.width, -1, 0, KavoShown::Raw, "Device Info Error\n File System Error on call to Device Info\n (An error here indicates the process did not\n  process the request for info correctly or timely)"),
      C(67, "OSS Pid", 2, al_Right, 3, false, 10, L217::OSS_PID.offset, L217::OSS_PID.width, -1, 0, KavoShown::Raw, "OSS Process ID"),
      C(68, "OSS Parent", 2, al_Right, 3, false, 10, L217::OSS_PARENT_PID.offset, L217::OSS_PARENT_PID.width, -1, 0, KavoShown::Raw, "OSS Process ID of Parent"),
      C(69, "OSS Program Path", 1, al_Left, 14, false, 50, L217::OSS_PATH.offset, L217::OSS_PATH.width, -1, 0, KavoShown::Raw, "OSS Program Path - short"),
      C(70, "OSS PgmPath Long", 1, al_Left, 1, false, 1024, L217::OSS_PATH.offset, L217::OSS_PATH.width, -1, 0, KavoShown::Raw, "OSS Program Path - long"),
      C(71, "DT", 2, al_Right, 3, false, 2, L217::CLASS.offset, L217::CLASS.width, -1, 0, KavoShown::Raw, "Device Type\n 2 = Process\n 3 = Disk\n 4 = Tape"),
      C(72, "Tree PName", 1, al_Left, 1, false, 47, L217::TREE_NAME.offset, L217::TREE_NAME.width, -1, 0, KavoShown::Raw, "Tree Process Name"),
      C(73, "Tree Ancestor", 1, al_Left, 1, false, 47, L217::TREE_ANCESTOR.offset, L217::TREE_ANCESTOR.width, -1, 0, KavoShown::Raw, "Tree Ancestor Name"),
      C(74, "cpu", 1, al_Left, 1, false, 2, L217::CPU.offset, L217::CPU.width, -1, 0, KavoShown::Raw, "Cpu"),
      C(75, "pin", 1, al_Left, 1, false, 5, L217::PIN.offset, L217::PIN.width, -1, 0, KavoShown::Raw, "Pin"),
  };
  // The table entry names only the CPU field, so the PIN part of the text has to come from this
  // function. The column is already marked Computed in the table, and therefore only the function
  // is set here, unlike columns 2 and 6 below. The lambda captures nothing and works from the
  // record it is handed.
  c[0].Compute = [](const QByteArray& r) { return CpuPin(r, L217::CPU, L217::PIN); };
  // Low or high PIN: above 255 is high; a PIN that is no number counts as 0.
  c[2].Shown = KavoShown::Computed;
  // The table lists this column as Raw over the PIN field, so both the mode and the function are
  // replaced to turn the number into one letter. The PIN itself is still available as text in
  // column 75.
  c[2].Compute = [](const QByteArray& r) {
    // The limit is exclusive: a PIN of 255 gives "L" and 256 gives "H". A blank field converts to
    // 0 and so shows "L" as well.
    return Part(r, L217::PIN).trimmed().toInt() > 255 ? QString("H") : QString("L");
  };
  // The record carries a code for the process type, while the column's hint explains letters. As
  // with column 2, the table entry says Raw, so the mode must change together with the function
  // set next.
  c[6].Shown = KavoShown::Computed;
  // Maps the type code to the letters promised by the column's hint. The hint and this mapping
  // have to be kept in step.
  c[6].Compute = [](const QByteArray& r) {
    // The codes below are compared as whole strings, so the padding has to go first; "1 " would
    // otherwise match neither code.
    const QString t = Part(r, L217::PROCESS_TYPE).trimmed();
    // The test is on text, not on a number: "1" gives "G" and "2" gives "O". Anything else,
    // including a blank field or a form such as "01", falls through to "?", so the cell always
    // holds one character.
    return t == "1" ? QString("G") : t == "2" ? QString("O") : QString("?");
  };
  // The ids serve as vector indexes, and their order in this list has no effect. Being Internal
  // does not make a column dispensable: ApColours takes the state code from column 30 and the
  // device class from column 71. Removing either from the table would shift the later ids and
  // leave the colour rules without their input.
  for (int id : {70, 71, 72, 73, 30, 74, 75}) c[size_t(id)].Internal = true;
  return c;
}

// The All Processes row's colours: a device-info failure in orange, altered
// priorities, the process state by its code, the stop mode.
void ApColours(TFrKavoGrid* frame, int row, const QByteArray&) {
  // The rules read the cells of the grid and leave the record parameter unused, so the row's cells
  // must be filled before this runs. Only font colours are changed and no text, which means that
  // running it again on the same row gives the same result.
  TKavoGrid* g = frame->Grid;
  // Column 66 holds the file system error from the device info call. It is trimmed so that a
  // padded zero or an all-blank field both count as no error in the test that follows.
  const QString di = g->GetCellSetOne(66, row).trimmed();
  // The error is read from column 66 but shown on the process name in column 1, as that column's
  // hint says. The colour value has red in its low byte, so 0x000080FF is full red with half
  // green. The normal colour is set explicitly too, so an orange left from an earlier pass over
  // the row is cleared.
  g->GetFontCellOrig(1, row).SetColor(!di.isEmpty() && di != "0" ? TColor(0x000080FF) : clWindowText);
  // Initial and current priority are compared below as text and untrimmed, so equality covers the
  // padding as well as the digits. Both columns are set up alike in the table, with the same size
  // and alignment.
  const QString ip = g->GetCellSetOne(4, row), cp = g->GetCellSetOne(5, row);
  // The flag is needed because toInt returns 0 both for a real zero and for text that is no
  // number; only the flag tells the two apart.
  bool ok = false;
  // Column 71 is the internal device class column, whose hint gives 2 for a process, 3 for a disk
  // and 4 for a tape. Here it decides which of the two warning colours a changed priority gets.
  int dt = g->GetCellSetOne(71, row).trimmed().toInt(&ok);
  // A class that cannot be read becomes -1, a value that matches no class. A changed priority on
  // such a row is therefore shown in red, like that of a process.
  if (!ok) dt = -1;
  // Equal priorities win over everything else and keep the normal colour. If they differ, class 3
  // gives the dark yellow 0x008080, which is half red and half green, and every other class gives
  // red. For example 150 and 150 stay normal, while 150 and 140 turn yellow for class 3 and red
  // for class 2. The hints of columns 4 and 5 describe the same rule to the user.
  const TColor pri = ip == cp ? clWindowText : dt == 3 ? TColor(0x008080) : clRed;
  // Both priority cells get the same colour, since the rule is about the pair and neither value
  // alone shows a change. Setting them in every case also returns them to normal once the values
  // agree again.
  g->GetFontCellOrig(4, row).SetColor(pri);
  g->GetFontCellOrig(5, row).SetColor(pri);
  // The code is taken from the internal column 30, while the colour goes to the readable state
  // text in column 31. Testing the code keeps the rule independent of the wording of that text.
  const QString st = g->GetCellSetOne(30, row);
  // The comparison is with the exact two-character codes, so "3" without its leading zero is not
  // the same as "03". Code "03" is the normal case, "04" is blue, and all other codes, including
  // an empty cell, are red.
  g->GetFontCellOrig(31, row).SetColor(st == "03" ? clWindowText : st == "04" ? clBlue : clRed);
  // Only the first character of the stop mode text is tested, and the test is case-sensitive. The
  // text is not trimmed, so a leading blank would select the normal colour.
  g->GetFontCellOrig(32, row).SetColor(g->GetCellSetOne(32, row).startsWith('A') ? clBlue : clWindowText);
}

// Builds the column table of the Process Entity kind from the 325 layout. A counter that can be
// shown rated or non-rated has two fields in its row: the first pair of offset and width is the
// percentage, rate, depth or average, and the second pair is the plain count or time. As in
// ApColumns, the id of a column must equal its place in the list, because the lines at the end,
// PeRow and the count of 84 in KavoProcessKindRows rely on it.
std::vector<KavoColumnRow> PeColumns() {
  // The sixth argument is true exactly in the rows that name a second field; rows such as the
  // maximums and the average times have one value only and pass false, -1 and 0. Column 5, for
  // example, reads CPU_BUSY_TIME_PCT for the rated view and CPU_BUSY_TIME for the other. Columns
  // 59 and 83 read the same OSS path with sizes 50 and 1024. The line breaks inside the titles
  // split a heading over up to three lines.
  std::vector<KavoColumnRow> c = {
      C(0, "CPU,PIN", 1, al_Left, 5, false, 8, L325::CPU.offset, L325::CPU.width, -1, 0, KavoShown::Computed, "Process CPU,Pin"),
      C(1, "Process\nName", 1, al_Left, 1, false, 8, L325::PROCESS_NAME.offset, L325::PROCESS_NAME.width, -1, 0, KavoShown::Raw, "Process Name"),
      C(2, "Program\nFile\nName", 1, al_Left, 1, false, 47, L325::PROGRAM_FILE_NAME.offset, L325::PROGRAM_FILE_NAME.width, -1, 0, KavoShown::Raw, "Program File Name"),
      C(3, "Program\nCode\nType", 1, al_Left, 1, false, 20, L325::PROGRAM_CODE_TYPE_TEXT.offset, L325::PROGRAM_CODE_TYPE_TEXT.width, -1, 0, KavoShown::Raw, "Program Code Type"),
      C(4, "Init\nPri", 2, al_Right, 3, false, 5, L325::INITIAL_PRIORITY.offset, L325::INITIAL_PRIORITY.width, -1, 0, KavoShown::Raw, "Process Initial Priority"),
      C(5, "CPU\nBusy\nTime", 2, al_Right, 3, true, 20, L325::CPU_BUSY_TIME_PCT.offset, L325::CPU_BUSY_TIME_PCT.width, L325::CPU_BUSY_TIME.offset, L325::CPU_BUSY_TIME.width, KavoShown::Raw, "Amount of time spent executing\n  Rated = Percent Busy\n  Non-Rated = Amount of time"),
      C(6, "Ready\nTime", 2, al_Right, 3, true, 20, L325::READY_TIME_PCT.offset, L325::READY_TIME_PCT.width, L325::READY_TIME.offset, L325::READY_TIME.width, KavoShown::Raw, "Amount of time spent waiting to execute and executing\n  Rated = Percent Waiting\n  Non-Rated = Amount of time"),
      C(7, "TNS\nBusy\nTime", 2, al_Right, 3, true, 20, L325::TNS_BUSY_TIME_PCT.offset, L325::TNS_BUSY_TIME_PCT.width, L325::TNS_BUSY_TIME.offset, L325::TNS_BUSY_TIME.width, KavoShown::Raw, "Amount of time spent executing TNS or 16_bit code\n  Rated = Percent Busy\n  Non-Rated = Amount of time"),
      C(8, "TNSR\nBusy\nTime", 2, al_Right, 3, true, 20, L325::TNSR_BUSY_TIME_PCT.offset, L325::TNSR_BUSY_TIME_PCT.width, L325::TNSR_BUSY_TIME.offset, L325::TNSR_BUSY_TIME.width, KavoShown::Raw, "Amount of time spent executing Native or 32_bit code\n  Rated = Percent Busy\n  Non-Rated = Amount of time"),
      C(9, "Accel\nBusy\nTime", 2, al_Right, 3, true, 20, L325::ACCELERATED_BUSY_TIME_PCT.offset, L325::ACCELERATED_BUSY_TIME_PCT.width, L325::ACCELERATED_BUSY_TIME.offset, L325::ACCELERATED_BUSY_TIME.width, KavoShown::Raw, "Amount of time spent executing portions of TNS or\n 16_bit code converted to 32_bit or accelerated code\n  Rated = Percent Busy\n  Non-Rated = Amount of time"),
      C(10, "Dispatches", 2, al_Right, 4, true, 20, L325::DISPATCHES_RATE.offset, L325::DISPATCHES_RATE.width, L325::DISPATCHES.offset, L325::DISPATCHES.width, KavoShown::Raw, "Number of times the process was selected from the Ready List\n  Rated = Count per Second\n  Non-Rated = Count"),
      C(11, "Page\nFaults", 2, al_Right, 4, true, 20, L325::PAGE_FAULTS_RATE.offset, L325::PAGE_FAULTS_RATE.width, L325::PAGE_FAULTS.offset, L325::PAGE_FAULTS.width, KavoShown::Raw, "Page Faults\n Number of times a page of memory was required but it was on\n disk causing the process to pause while it is read from disk\n  Rated = Count per Second\n  Non-Rated = Count"),
      C(12, "Comp\nTraps", 2, al_Right, 4, true, 20, L325::COMPATIBILITY_TRAPS_RATE.offset, L325::COMPATIBILITY_TRAPS_RATE.width, L325::COMPATIBILITY_TRAPS.offset, L325::COMPATIBILITY_TRAPS.width, KavoShown::Raw, "Compatability Traps\n Number of times a compatibility traps occurs\n a compatibility trap occurs when a location is memory is\n accessed and the address is is not \"well_aligned\" and it\n causes a performance penalty\n  Rated = Count per second\n  Non-Rated = Count"),
      C(13, "Check\nPoints", 2, al_Right, 4, true, 20, L325::CHECKPOINTS_RATE.offset, L325::CHECKPOINTS_RATE.width, L325::CHECKPOINTS.offset, L325::CHECKPOINTS.width, KavoShown::Raw, "CheckPoints\n Number of calls to the CHECKPOINT procedure\n (note that many system processes do their own checking rather\n that using a system procedure which means their checkpoint\n value is not reflected here)\n  Rated = Count per second\n  Non-Rated = Count"),
      C(14, "VSems", 2, al_Right, 4, true, 20, L325::VSEMS_RATE.offset, L325::VSEMS_RATE.width, L325::VSEMS.offset, L325::VSEMS.width, KavoShown::Raw, "VSems\n Number of times the process waited for a resource in use\n by another process where the resource is protected by a semaphore\n  Rated = Count per second\n  Non-Rated = Count"),
      C(15, "Memory\nQueue\nTime", 2, al_Right, 3, true, 20, L325::MEMORY_QUEUE_TIME_PCT.offset, L325::MEMORY_QUEUE_TIME_PCT.width, L325::MEMORY_QUEUE_TIME.offset, L325::MEMORY_QUEUE_TIME.width, KavoShown::Raw, "Amount of time spent waiting on Page Faults\n  Rated = Percent\n  Non-Rated = Amount of time"),
      C(16, "Pres\nPages\nQTime", 2, al_Right, 3, true, 20, L325::PRESENT_PAGES_QUEUE_TIME_DEPTH.offset, L325::PRESENT_PAGES_QUEUE_TIME_DEPTH.width, L325::PRESENT_PAGES_QUEUE_TIME.offset, L325::PRESENT_PAGES_QUEUE_TIME.width, KavoShown::Raw, "Present Pages Queue Time\n Amount of time that pages of memory owned by\n the process spent in main memory\n  Rated = Pages\n  Non-Rated = Amount of time"),
      C(17, "Pres\nPages\nMax", 2, al_Right, 4, false, 19, L325::PRESENT_PAGES_MAXIMUM.offset, L325::PRESENT_PAGES_MAXIMUM.width, -1, 0, KavoShown::Raw, "Maximum number of memory pages in main memory"),
      C(18, "Ext\nSegs\nQTime", 2, al_Right, 3, true, 20, L325::EXTENDED_SEGMENTS_QUEUE_TIME_DEPTH.offset, L325::EXTENDED_SEGMENTS_QUEUE_TIME_DEPTH.width, L325::EXTENDED_SEGMENTS_QUEUE_TIME.offset, L325::EXTENDED_SEGMENTS_QUEUE_TIME.width, KavoShown::Raw, "Amount of time extended segments were allocated\n  Rated = Number of Segments\n  Non-Rated = Amount of time"),
      C(19, "Ext\nSegs\nMax", 2, al_Right, 4, false, 10, L325::EXTENDED_SEGMENTS_MAXIMUM.offset, L325::EXTENDED_SEGMENTS_MAXIMUM.width, -1, 0, KavoShown::Raw, "Maximum number of extended segments allocated"),
      C(20, "$Receive\nQTime", 2, al_Right, 3, true, 20, L325::RECEIVE_QUEUE_TIME_DEPTH.offset, L325::RECEIVE_QUEUE_TIME_DEPTH.width, L325::RECEIVE_QUEUE_TIME.offset, L325::RECEIVE_QUEUE_TIME.width, KavoShown::Raw, "$Receive Queue Time\n Time that messages spent waiting on the process\n message input queue (i.e. $RECEIVE)\n  Rated = Message Count\n  Non-Rated = Amount of time"),
      C(21, "$Receive\nQLen\nMax", 2, al_Right, 4, false, 10, L325::RECEIVE_QUEUE_LENGTH_MAXIMUM.offset, L325::RECEIVE_QUEUE_LENGTH_MAXIMUM.width, -1, 0, KavoShown::Raw, "Maximum number of messages on the message input queue"),
      C(22, "Messages\nSent", 2, al_Right, 4, true, 20, L325::MESSAGES_SENT_RATE.offset, L325::MESSAGES_SENT_RATE.width, L325::MESSAGES_SENT.offset, L325::MESSAGES_SENT.width, KavoShown::Raw, "Messages Sent\n Number of messages sent by the process\n (this counts all I/O operations by the process both user\n  and system generated except $RECEIVE)\n  Rated = Count per second\n  Non-Rated = Count"),
      C(23, "Sent\nBytes", 2, al_Right, 4, true, 20, L325::SENT_BYTES_RATE.offset, L325::SENT_BYTES_RATE.width, L325::SENT_BYTES.offset, L325::SENT_BYTES.width, KavoShown::Raw, "Bytes Sent\n Number of bytes sent by the process\n (note that DBIO operations are not included)\n  Rated = Count per second\n  Non-Rated = Count"),
      C(24, "Returned\nBytes", 2, al_Right, 4, true, 20, L325::RETURNED_BYTES_RATE.offset, L325::RETURNED_BYTES_RATE.width, L325::RETURNED_BYTES.offset, L325::RETURNED_BYTES.width, KavoShown::Raw, "Bytes Returned\n Number of bytes returned to the process\n (note that DBIO operations are not included)\n  Rated = Count per second\n  Non-Rated = Count"),
      C(25, "Messages\nReceived", 2, al_Right, 4, true, 20, L325::MESSAGES_RECEIVED_RATE.offset, L325::MESSAGES_RECEIVED_RATE.width, L325::MESSAGES_RECEIVED.offset, L325::MESSAGES_RECEIVED.width, KavoShown::Raw, "Messages received\n Number of messages Received by the process\n (this counts all I/O operations by the process both user\n  and system generated except $RECEIVE)\n  Rated = Count per second\n  Non-Rated = Count"),
      C(26, "Recv\nBytes", 2, al_Right, 4, true, 20, L325::RECEIVED_BYTES_RATE.offset, L325::RECEIVED_BYTES_RATE.width, L325::RECEIVED_BYTES.offset, L325::RECEIVED_BYTES.width, KavoShown::Raw, "Bytes Received\n Number of bytes recevied by the process\n (note that DBIO operations are not included)\n  Rated = Count per second\n  Non-Rated = Count"),
      C(27, "Reply\nBytes", 2, al_Right, 4, true, 20, L325::REPLY_BYTES_RATE.offset, L325::REPLY_BYTES_RATE.width, L325::REPLY_BYTES.offset, L325::REPLY_BYTES.width, KavoShown::Raw, "Bytes Replied\n Number of bytes returned by the process\n (note that DBIO operations are not included)\n  Rated = Count per second\n  Non-Rated = Count"),
      C(28, "MQC\nAlloc", 2, al_Right, 4, true, 20, L325::MCB_ALLOCATED_RATE.offset, L325::MCB_ALLOCATED_RATE.width, L325::MCB_ALLOCATED.offset, L325::MCB_ALLOCATED.width, KavoShown::Raw, "MQC Allocations\n Number of MQCs currently allocated to the process\n (a MQC is a resource used to send/receive a message)\n  Rated = Count per second\n  Non-Rated = Count"),
      C(29, "MQC\nAlloc\nFailed", 2, al_Right, 4, true, 20, L325::ALLOCATIONS_FAILED_RATE.offset, L325::ALLOCATIONS_FAILED_RATE.width, L325::ALLOCATIONS_FAILED.offset, L325::ALLOCATIONS_FAILED.width, KavoShown::Raw, "MQC Allocation Failures\n Number of MQCs requests that failed\n  Rated = Count per second\n  Non-Rated = Count"),
      C(30, "MQC\nInUse\nQTime", 2, al_Right, 3, true, 20, L325::MCB_IN_USE_QUEUE_TIME_DEPTH.offset, L325::MCB_IN_USE_QUEUE_TIME_DEPTH.width, L325::MCB_IN_USE_QUEUE_TIME.offset, L325::MCB_IN_USE_QUEUE_TIME.width, KavoShown::Raw, "MQC In Use Queue Time\n Time for which MQCs have been allocated to the process\n  Rated = MQCs in use\n  Non-Rated = Amount of time"),
      C(31, "MQC\nInUse\nMax", 2, al_Right, 4, false, 10, L325::MCB_IN_USE_MAXIMUM.offset, L325::MCB_IN_USE_MAXIMUM.width, -1, 0, KavoShown::Raw, "Maximum number of MQCs allocated"),
      C(32, "Alloc\nSeg\nCalls", 2, al_Right, 4, true, 20, L325::SEGMENT_ALLOCATION_CALLS_RATE.offset, L325::SEGMENT_ALLOCATION_CALLS_RATE.width, L325::SEGMENT_ALLOCATION_CALLS.offset, L325::SEGMENT_ALLOCATION_CALLS.width, KavoShown::Raw, "Allocate Seqment Calls\n Number of successful calls made allocating segments\n (segment_allocate_ or allocatesegment)\n  Rated = Count per second\n  Non-Rated = Count"),
      C(33, "File\nOpen\nCalls", 2, al_Right, 4, true, 20, L325::FILE_OPEN_CALLS_RATE.offset, L325::FILE_OPEN_CALLS_RATE.width, L325::FILE_OPEN_CALLS.offset, L325::FILE_OPEN_CALLS.width, KavoShown::Raw, "File Open Calls\n Number of calls to \"open\" type procedures including\n Guardian and OSS type opens\n  Rated = Count per second\n  Non-Rated = Count"),
      C(34, "File\nInfo\nCalls", 2, al_Right, 4, true, 20, L325::FILE_INFORMATION_CALLS_RATE.offset, L325::FILE_INFORMATION_CALLS_RATE.width, L325::FILE_INFORMATION_CALLS.offset, L325::FILE_INFORMATION_CALLS.width, KavoShown::Raw, "File Info Calls\n Number of calls to \"info\" type procedures including\n Guardian and OSS type infos\n  Rated = Count per second\n  Non-Rated = Count"),
      C(35, "TMF\nBegin\nTrans", 2, al_Right, 4, true, 20, L325::TRANSACTIONS_BEGUN_RATE.offset, L325::TRANSACTIONS_BEGUN_RATE.width, L325::TRANSACTIONS_BEGUN.offset, L325::TRANSACTIONS_BEGUN.width, KavoShown::Raw, "TMF Begin Transactions\n Number of times the process began a transaction\n  Rated = Count per second\n  Non-Rated = Count"),
      C(36, "TMF\nAbort\nTrans", 2, al_Right, 4, true, 20, L325::TRANSACTIONS_ABORTED_RATE.offset, L325::TRANSACTIONS_ABORTED_RATE.width, L325::TRANSACTIONS_ABORTED.offset, L325::TRANSACTIONS_ABORTED.width, KavoShown::Raw, "TMF Abort Transactions\n Number of times the process aborted a transaction\n  Rated = Count per second\n  Non-Rated = Count"),
      C(37, "Abs\nSegs\nQTime", 2, al_Right, 3, true, 20, L325::ABSOLUTE_SEGMENTS_QUEUE_TIME_DEPTH.offset, L325::ABSOLUTE_SEGMENTS_QUEUE_TIME_DEPTH.width, L325::ABSOLUTE_SEGMENTS_QUEUE_TIME.offset, L325::ABSOLUTE_SEGMENTS_QUEUE_TIME.width, KavoShown::Raw, "Absolute Addressable Segments Queue Time\n Amount of time absolute addressable segments were allocated \n  Rated = Number of segments\n  Non-Rated = Amount of time"),
      C(38, "Abs\nSegs\nMax", 2, al_Right, 4, false, 10, L325::ABSOLUTE_SEGMENTS_MAXIMUM.offset, L325::ABSOLUTE_SEGMENTS_MAXIMUM.width, -1, 0, KavoShown::Raw, "Absolute Addressable Segments Max\n Maximum number of absolute addressable segments allocated"),
      C(39, "Msgs\nSent\nQTime", 2, al_Right, 4, true, 20, L325::MESSAGES_SENT_QUEUE_TIME_DEPTH.offset, L325::MESSAGES_SENT_QUEUE_TIME_DEPTH.width, L325::MESSAGES_SENT_QUEUE_TIME.offset, L325::MESSAGES_SENT_QUEUE_TIME.width, KavoShown::Raw, "Messages Sent Queue Time\n Amount of time messages sent by the process were outstanding\n  Rated = Number of messages\n  Non-Rated = Amount of time"),
      C(40, "Msgs\nSent\nQMax", 2, al_Right, 4, false, 10, L325::MESSAGES_SENT_QUEUE_MAXIMUM.offset, L325::MESSAGES_SENT_QUEUE_MAXIMUM.width, -1, 0, KavoShown::Raw, "Messages Sent Queue Max\n Maximum number of outsanding messages sent"),
      C(41, "Ctrl\nBytes\nSent", 2, al_Right, 4, true, 20, L325::CONTROL_BYTES_SENT_RATE.offset, L325::CONTROL_BYTES_SENT_RATE.width, L325::CONTROL_BYTES_SENT.offset, L325::CONTROL_BYTES_SENT.width, KavoShown::Raw, "Control Bytes Sent\n Number of protocol control bytes sent by the message system\n on behalf of this process\n (note that these bytes are not included in SENT_BYTES)\n  Rated = Count per second\n  Non-Rated = Count"),
      C(42, "Ctrl\nBytes\nReturn", 2, al_Right, 4, true, 20, L325::CONTROL_BYTES_RETURNED_RATE.offset, L325::CONTROL_BYTES_RETURNED_RATE.width, L325::CONTROL_BYTES_RETURNED.offset, L325::CONTROL_BYTES_RETURNED.width, KavoShown::Raw, "Control Bytes Returned\n Number of protocol control bytes returned by the message system\n on behalf of this process\n (note that these bytes are not included in RETURNED_BYTES)\n  Rated = Count per second\n  Non-Rated = Count"),
      C(43, "Ctrl\nBytes\nRecvd", 2, al_Right, 4, true, 20, L325::CONTROL_BYTES_RECEIVED_RATE.offset, L325::CONTROL_BYTES_RECEIVED_RATE.width, L325::CONTROL_BYTES_RECEIVED.offset, L325::CONTROL_BYTES_RECEIVED.width, KavoShown::Raw, "Control Bytes Received\n Number of protocol control bytes received by the message system\n on behalf of this process\n (note that these bytes are not included in RECEIVED_BYTES)\n  Rated = Count per second\n  Non-Rated = Count"),
      C(44, "Ctrl\nBytes\nReply", 2, al_Right, 4, true, 20, L325::CONTROL_BYTES_REPLIED_RATE.offset, L325::CONTROL_BYTES_REPLIED_RATE.width, L325::CONTROL_BYTES_REPLIED.offset, L325::CONTROL_BYTES_REPLIED.width, KavoShown::Raw, "Control Bytes Replied\n Number of protocol control bytes replied to by the message system\n on behalf of this process\n (note that these bytes are not included in REPLY_BYTES)\n  Rated = Count per second\n  Non-Rated = Count"),
      C(45, "Launches", 2, al_Right, 4, true, 20, L325::LAUNCHES_RATE.offset, L325::LAUNCHES_RATE.width, L325::LAUNCHES.offset, L325::LAUNCHES.width, KavoShown::Raw, "Launches\n Number of calls made by the process to process creation procedures\n (for Guardian processes includes unsuccessful creation attempts)\n  Rated = Count per second\n  Non-Rated = Count"),
      C(46, "Launch\nWait\nTime", 2, al_Right, 3, true, 20, L325::LAUNCH_WAIT_TIME_PCT.offset, L325::LAUNCH_WAIT_TIME_PCT.width, L325::LAUNCH_WAIT_TIME.offset, L325::LAUNCH_WAIT_TIME.width, KavoShown::Raw, "Launch Wait Time\n Amount of time the process waited on process creation\n  Rated = Percent Busy\n  Non-Rated = Time"),
      C(47, "Launch\nAvg\nTime", 2, al_Right, 3, false, 20, L325::LAUNCH_AVERAGE_TIME.offset, L325::LAUNCH_AVERAGE_TIME.width, -1, 0, KavoShown::Raw, "Launch Average Time\n Average amount of time the process waited on process creation"),
      C(48, "Opn/Cls\nWait\nTime", 2, al_Right, 3, true, 20, L325::OPEN_AND_CLOSE_WAIT_TIME_PCT.offset, L325::OPEN_AND_CLOSE_WAIT_TIME_PCT.width, L325::OPEN_AND_CLOSE_WAIT_TIME.offset, L325::OPEN_AND_CLOSE_WAIT_TIME.width, KavoShown::Raw, "OpenClose Wait Time\n Amount of time the process waited on process open/close\n (for OSS the Named Server operations are excluded)\n  Rated = Percent Busy\n  Non-Rated = Time"),
      C(49, "User\nID", 1, al_Left, 5, false, 12, L325::USER_ID.offset, L325::USER_ID.width, -1, 0, KavoShown::Raw, "Process Access ID"),
      C(50, "Creator\nUser\nID", 1, al_Left, 5, false, 12, L325::CREATOR_USER_ID.offset, L325::CREATOR_USER_ID.width, -1, 0, KavoShown::Raw, "Creator Access ID"),
      C(51, "Ancestor\nCPU,PIN", 1, al_Left, 5, false, 8, L325::ANCESTOR_CPU.offset, L325::ANCESTOR_CPU.width, -1, 0, KavoShown::Computed, "Ancestor Process CPU,Pin"),
      C(52, "Ancestor\nProcess\nName", 1, al_Left, 1, false, 17, L325::ANCESTOR_PROCESS_NAME.offset, L325::ANCESTOR_PROCESS_NAME.width, -1, 0, KavoShown::Raw, "Ancestor Process Name"),
      C(53, "Home\nTerm\nName", 1, al_Left, 1, false, 17, L325::HOME_TERMINAL.offset, L325::HOME_TERMINAL.width, -1, 0, KavoShown::Raw, "Home Terminal Name"),
      C(54, "Dev\nName", 1, al_Left, 1, false, 8, L325::DEVICE_NAME.offset, L325::DEVICE_NAME.width, -1, 0, KavoShown::Raw, "Device Name"),
      C(55, "A", 3, al_Center, 6, false, 1, L325::ACCELERATED.offset, L325::ACCELERATED.width, -1, 0, KavoShown::Raw, "Program is Accelerated"),
      C(56, "N", 3, al_Center, 6, false, 1, L325::NATIVE.offset, L325::NATIVE.width, -1, 0, KavoShown::Raw, "Program is Native"),
      C(57, "Page\nSize\nBytes", 2, al_Right, 4, false, 10, L325::PAGE_SIZE_IN_BYTES.offset, L325::PAGE_SIZE_IN_BYTES.width, -1, 0, KavoShown::Raw, "Number of bytes in a memory page frame"),
      C(58, "OSS\nPID", 2, al_Right, 3, false, 10, L325::OSS_PROCESS_ID.offset, L325::OSS_PROCESS_ID.width, -1, 0, KavoShown::Raw, "OSS Process ID"),
      C(59, "OSS\nPath\nName", 1, al_Left, 14, false, 50, L325::OSS_PATH_NAME.offset, L325::OSS_PATH_NAME.width, -1, 0, KavoShown::Raw, "OSS Path Name (shortened version)"),
      C(60, "OSS\nTTY\nWrites", 2, al_Right, 4, true, 20, L325::OSS_TERMINAL_WRITES_RATE.offset, L325::OSS_TERMINAL_WRITES_RATE.width, L325::OSS_TERMINAL_WRITES.offset, L325::OSS_TERMINAL_WRITES.width, KavoShown::Raw, "OSS TTY Writes\n Number of write operations performed by the process to /dev/tty\n  Rated = Count per second\n  Non-Rated = Count"),
      C(61, "OSS\nTTY\nReads", 2, al_Right, 4, true, 20, L325::OSS_TERMINAL_READS_RATE.offset, L325::OSS_TERMINAL_READS_RATE.width, L325::OSS_TERMINAL_READS.offset, L325::OSS_TERMINAL_READS.width, KavoShown::Raw, "OSS TTY Reads\n Number of Read operations performed by the process from /dev/tty\n  Rated = Count per second\n  Non-Rated = Count"),
      C(62, "OSS\nTTY\nWriteB", 2, al_Right, 4, true, 20, L325::OSS_TERMINAL_BYTES_WRITTEN_RATE.offset, L325::OSS_TERMINAL_BYTES_WRITTEN_RATE.width, L325::OSS_TERMINAL_BYTES_WRITTEN.offset, L325::OSS_TERMINAL_BYTES_WRITTEN.width, KavoShown::Raw, "OSS TTY Write Bytes\n Number of bytes written by the process to /dev/tty\n  Rated = Count per second\n  Non-Rated = Count"),
      C(63, "OSS\nTTY\nReadB", 2, al_Right, 4, true, 20, L325::OSS_TERMINAL_BYTES_READ_RATE.offset, L325::OSS_TERMINAL_BYTES_READ_RATE.width, L325::OSS_TERMINAL_BYTES_READ.offset, L325::OSS_TERMINAL_BYTES_READ.width, KavoShown::Raw, "OSS TTY Read Bytes\n Number of bytes Read by the process from /dev/tty\n  Rated = Count per second\n  Non-Rated = Count"),
      C(64, "OSS\nTTY\nWaitT", 2, al_Right, 3, true, 20, L325::OSS_TERMINAL_WAIT_TIME_PCT.offset, L325::OSS_TERMINAL_WAIT_TIME_PCT.width, L325::OSS_TERMINAL_WAIT_TIME.offset, L325::OSS_TERMINAL_WAIT_TIME.width, KavoShown::Raw, "OSS TTY Wait Time\n Amount of time the process waits on request from /dev/tty\n  Rated = Percent Busy\n  Non-Rated = Amount of time"),
      C(65, "OSS\nNull\nOps", 2, al_Right, 4, true, 20, L325::OSS_NULL_OPERATIONS_RATE.offset, L325::OSS_NULL_OPERATIONS_RATE.width, L325::OSS_NULL_OPERATIONS.offset, L325::OSS_NULL_OPERATIONS.width, KavoShown::Raw, "OSS Null Operations\n Number of read and write operations performed by the process to /dev/null\n  Rated = Count per second\n  Non-Rated = Count"),
      C(66, "OSSNS\nDD\nCalls", 2, al_Right, 4, true, 20, L325::OSS_NAME_SERVER_CALLS_RATE.offset, L325::OSS_NAME_SERVER_CALLS_RATE.width, L325::OSS_NAME_SERVER_CALLS.offset, L325::OSS_NAME_SERVER_CALLS.width, KavoShown::Raw, "OSS Data Definition Calls\n Number of data definition calls sent to the OSS Named Servers\n  Rated = Count per second\n  Non-Rated = Count"),
      C(67, "OSSNS\nReqs", 2, al_Right, 4, true, 20, L325::OSS_NAME_SERVER_REQUESTS_RATE.offset, L325::OSS_NAME_SERVER_REQUESTS_RATE.width, L325::OSS_NAME_SERVER_REQUESTS.offset, L325::OSS_NAME_SERVER_REQUESTS.width, KavoShown::Raw, "OSS Name Server Calls\n Number of requests sent to the OSS Name Servers\n  Rated = Count per second\n  Non-Rated = Count"),
      C(68, "OSSNS\nMsg\nBytes", 2, al_Right, 4, true, 20, L325::OSS_NAME_SERVER_MESSAGE_BYTES_RATE.offset, L325::OSS_NAME_SERVER_MESSAGE_BYTES_RATE.width, L325::OSS_NAME_SERVER_MESSAGE_BYTES.offset, L325::OSS_NAME_SERVER_MESSAGE_BYTES.width, KavoShown::Raw, "OSS Name Server Message Bytes\n Number of message data bytes sent and received\n for requests to the OSS Name Servers\n  Rated = Count per second\n  Non-Rated = Count"),
      C(69, "OSSNS\nReDir", 2, al_Right, 4, true, 20, L325::OSS_NAME_SERVER_REDIRECTIONS_RATE.offset, L325::OSS_NAME_SERVER_REDIRECTIONS_RATE.width, L325::OSS_NAME_SERVER_REDIRECTIONS.offset, L325::OSS_NAME_SERVER_REDIRECTIONS.width, KavoShown::Raw, "OSS Name Server Requests Redirected\n Number of requests redirected by the OSS Name Servers\n  Rated = Count per second\n  Non-Rated = Count"),
      C(70, "OSSNS\nWait\nTime", 2, al_Right, 3, true, 20, L325::OSS_NAME_SERVER_WAIT_TIME_PCT.offset, L325::OSS_NAME_SERVER_WAIT_TIME_PCT.width, L325::OSS_NAME_SERVER_WAIT_TIME.offset, L325::OSS_NAME_SERVER_WAIT_TIME.width, KavoShown::Raw, "OSS Name Server Wait Time\n Amount of time the process waited on the OSS Name Servers\n  Rated = Percent Busy\n  Non-Rated = Time"),
      C(71, "SQL\nObject\nReComp", 2, al_Right, 4, true, 20, L325::SQL_OBJECT_RECOMPILATIONS_RATE.offset, L325::SQL_OBJECT_RECOMPILATIONS_RATE.width, L325::SQL_OBJECT_RECOMPILATIONS.offset, L325::SQL_OBJECT_RECOMPILATIONS.width, KavoShown::Raw, "SQL Object Recompiles\n Number of objects recompiled for this process\n (SQL/MX does not support this counter)\n  Rated = Count per second\n  Non-Rated = Count"),
      C(72, "SQL\nObject\nReCoTim", 2, al_Right, 3, true, 20, L325::SQL_OBJECT_RECOMPILATION_TIME_AVG.offset, L325::SQL_OBJECT_RECOMPILATION_TIME_AVG.width, L325::SQL_OBJECT_RECOMPILATION_TIME.offset, L325::SQL_OBJECT_RECOMPILATION_TIME.width, KavoShown::Raw, "SQL Object Recompile Time\n Amount of time spent recompiling objects\n (SQL/MX does not support this counter)\n  Rated = Time per compile\n  Non-Rated = Time"),
      C(73, "SQL\nStmt\nReComp", 2, al_Right, 4, true, 20, L325::SQL_STATEMENT_RECOMPILATIONS_RATE.offset, L325::SQL_STATEMENT_RECOMPILATIONS_RATE.width, L325::SQL_STATEMENT_RECOMPILATIONS.offset, L325::SQL_STATEMENT_RECOMPILATIONS.width, KavoShown::Raw, "SQL Statement Recompiles\n Number of Statments recompiled for this process\n (SQL/MX does not support this counter)\n  Rated = Count per second\n  Non-Rated = Count"),
      C(74, "SQL\nStmt\nReCoTim", 2, al_Right, 3, true, 20, L325::SQL_STATEMENT_RECOMPILATION_TIME_AVG.offset, L325::SQL_STATEMENT_RECOMPILATION_TIME_AVG.width, L325::SQL_STATEMENT_RECOMPILATION_TIME.offset, L325::SQL_STATEMENT_RECOMPILATION_TIME.width, KavoShown::Raw, "SQL Statement Recompile Time\n Amount of time spent recompiling statments\n (SQL/MX does not support this counter)\n  Rated = Time per compile\n  Non-Rated = Time"),
      C(75, "SQL\nNewProc", 2, al_Right, 4, true, 20, L325::SQL_EXECUTOR_PROCESS_CREATIONS_RATE.offset, L325::SQL_EXECUTOR_PROCESS_CREATIONS_RATE.width, L325::SQL_EXECUTOR_PROCESS_CREATIONS.offset, L325::SQL_EXECUTOR_PROCESS_CREATIONS.width, KavoShown::Raw, "SQL New Procedures\n Number of calls generated by the SQL executor on behalf\n of this process to process creation procedures\n  Rated = Count per second\n  Non-Rated = Count"),
      C(76, "SQL\nNewProc\nTime", 2, al_Right, 3, true, 20, L325::SQL_EXECUTOR_PROCESS_CREATION_TIME_PCT.offset, L325::SQL_EXECUTOR_PROCESS_CREATION_TIME_PCT.width, L325::SQL_EXECUTOR_PROCESS_CREATION_TIME.offset, L325::SQL_EXECUTOR_PROCESS_CREATION_TIME.width, KavoShown::Raw, "SQL New Procedure Time\n Amount of time spent on SQL executor process creation procedures\n  Rated = Time per Creation\n  Non-Rated = Time"),
      C(77, "SQL\nNewProc\nAvgTime", 2, al_Right, 3, false, 20, L325::SQL_EXECUTOR_PROCESS_CREATION_AVERAGE.offset, L325::SQL_EXECUTOR_PROCESS_CREATION_AVERAGE.width, -1, 0, KavoShown::Raw, "SQL New Procedures Average Time\n Average amount of time spent on SQL executor process creation procedures"),
      C(78, "SQL\nOpens", 2, al_Right, 4, true, 20, L325::SQL_OPENS_RATE.offset, L325::SQL_OPENS_RATE.width, L325::SQL_OPENS.offset, L325::SQL_OPENS.width, KavoShown::Raw, "SQL Opens\n Number of Opens generated by the SQL executor on behalf of this process\n  Rated = Count per second\n  Non-Rated = Count"),
      C(79, "SQL\nOpen\nTime", 2, al_Right, 3, true, 20, L325::SQL_OPEN_TIME_PCT.offset, L325::SQL_OPEN_TIME_PCT.width, L325::SQL_OPEN_TIME.offset, L325::SQL_OPEN_TIME.width, KavoShown::Raw, "SQL Opens Time\n Amount of time spent on SQL executor process Open procedures\n  Rated = Time per open\n  Non-Rated = Time"),
      C(80, "SQL\nOpen\nAvgTime", 2, al_Right, 3, false, 20, L325::SQL_OPEN_AVERAGE_TIME.offset, L325::SQL_OPEN_AVERAGE_TIME.width, -1, 0, KavoShown::Raw, "SQL Opens Average Time\n Average amount of time spent on SQL executor process Open procedures"),
      C(81, "DT", 2, al_Right, 3, false, 2, L325::DEVICE_CLASS.offset, L325::DEVICE_CLASS.width, -1, 0, KavoShown::Raw, "Device Type\n 2 = Process\n 3 = Disk\n 4 = Tape"),
      C(82, "Measure\nWindow\nSize", 2, al_Right, 3, false, 20, L325::WINDOW_SIZE.offset, L325::WINDOW_SIZE.width, -1, 0, KavoShown::Raw, "Measure Window Size in seconds"),
      C(83, "OSS\nPathName\nLong", 1, al_Left, 1, false, 1024, L325::OSS_PATH_NAME.offset, L325::OSS_PATH_NAME.width, -1, 0, KavoShown::Raw, "OSS Path Name"),
  };
  // Column 0 is marked Computed in the table and its entry covers the CPU field alone, so the PIN
  // is added here. The trimmed form is used, so a process on CPU 2 with PIN 317 reads "2,317"
  // however the fields are padded.
  c[0].Compute = [](const QByteArray& r) { return TrimmedCpuPin(r, L325::CPU, L325::PIN); };
  // Uses the same join as column 0, but on the ancestor's two fields. A process without an
  // ancestor has both of them blank and yields a lone ",", which PeRow replaces by an empty cell.
  // The separator and the trimming must therefore stay in line with the comparison in PeRow.
  c[51].Compute = [](const QByteArray& r) { return TrimmedCpuPin(r, L325::ANCESTOR_CPU, L325::ANCESTOR_PIN); };
  // Marks the long form of the OSS path and the device class as Internal. They stand in the table
  // with their own ids all the same, so they are part of the 84 columns that the kind declares.
  for (int id : {83, 81}) c[size_t(id)].Internal = true;
  return c;
}

// The Process Entity row: no ancestor shows empty, the rated times end in "%".
void PeRow(TFrKavoGrid* frame, int row, const QByteArray&) {
  // This hook works on cells that are already filled, and unlike ApColours it changes their text.
  // It has to run once for each filling of a row: a second pass over the same text would append a
  // second percent sign.
  TKavoGrid* g = frame->Grid;
  // A lone comma is what TrimmedCpuPin returns for two blank fields, so it stands for no ancestor
  // at all. The comparison is exact, and an ancestor with even one of the two parts present keeps
  // its text.
  if (g->GetCellSetOne(51, row) == ",") g->SetCellSetAll(51, row, QString());
  // These ids are rated columns whose first field is a percentage, from CPU busy time in 5 to open
  // and close wait time in 48. The sign goes on the primary text only, so the non-rated amount of
  // time remains as it is. Queue-time columns such as 16 and 20 are left out because their rated
  // value is a number of pages or messages. The ids are positions in PeColumns and must follow any
  // renumbering there.
  for (int id : {5, 6, 7, 8, 9, 15, 46, 48}) g->SetCellSetPri(id, row, g->GetCellSetPri(id, row) + "%");
  // The wait times for the OSS terminal and the OSS name server may be blank, so these two are
  // checked first; a blank cell stays blank instead of showing a bare "%". A value such as "12.50"
  // becomes "12.50%". The trimmed copy serves only for the test, and the sign is added to the text
  // as it stands in the cell.
  for (int id : {64, 70})
    if (!g->GetCellSetPri(id, row).trimmed().isEmpty()) g->SetCellSetPri(id, row, g->GetCellSetPri(id, row) + "%");
}

// Fills in what the two process kinds share and what can be derived from the code, and returns the
// row by value. The result is not complete: the caller still has to set CellSet, Columns and Hook.
// The cols argument must match the length of the column table that the caller attaches, and size
// and reply must belong to the same wire layout as its fields.
KavoKindRow Kind(const char* code, const char* sheet, int page, const char* title, int cols, int size, int reply) {
  KavoKindRow k;
  k.Code = code;
  // Wrapping the literal in a QString makes this a comparison of contents; two plain char pointers
  // would be compared by address. Only "AP" is recognised, and any other code gets the Process
  // Entity frame, so a third kind would need its own branch here and at the grid width.
  k.Frames = code == QString("AP") ? "AP_KavoGrid" : "PE_KavoGrid";
  k.Page = page;
  k.TabSheet = sheet;
  // The sizes from here to the panel height are fixed for both kinds, apart from the grid width.
  // The panel starts at 92 and is 414 high, so it ends at 506.
  k.GridHeight = 357;
  // The two grids differ by five units in width, 770 for All Processes and 775 for Process Entity.
  // The choice follows the same test on the code as the frame name above.
  k.GridWidth = code == QString("AP") ? 770 : 775;
  k.PanelTop = 92;
  k.PanelHeight = 414;
  // The count includes the Internal columns, since they hold ids in the same table: 76 covers the
  // ids 0 to 75 and 84 covers 0 to 83.
  k.ColCount = cols;
  // In both tables the first two columns are the CPU,PIN pair and the process name, so the fixed
  // part of the grid is what identifies the row. Reordering the start of either table would put
  // other columns there.
  k.FixedCols = 2;
  k.Title = title;
  // Both kinds keep their rows in the row dataset, so the flag is set here for the two of them and
  // is not a parameter.
  k.DatasetMode = true;
  // This is the length of the wire layout, and the offsets in the column table count from the
  // start of a record of that size. Passing the length of another layout would break the match
  // between records and columns.
  k.RecordSize = size;
  // The reply code has the same number as the layout that describes its records: 217 goes with the
  // L217 fields and 325 with the L325 fields.
  k.ReplyCode = reply;
  return k;
}

}  // namespace

// Returns the two finished rows, All Processes first and Process Entity second. Each is made in
// the same order: Kind supplies the common part, then the cell set, the column table and the row
// hook are added, and the completed row is copied into the result. The row must be complete before
// push_back, because later changes to k do not reach the copy in the vector.
std::vector<KavoKindRow> KavoProcessKindRows() {
  std::vector<KavoKindRow> r;
  // The count 76, the length and the reply code 217 all have to agree with ApColumns, which reads
  // its fields from L217. Adding a column there means raising the count here.
  KavoKindRow k = Kind("AP", "Process_TabSheet_AP", 15, "All Processes", 76, L217::LENGTH, 217);
  // The two kinds take different cell sets, 0 here and 1 for Process Entity below.
  k.CellSet = 0;
  k.Columns = ApColumns();
  // This hook and the column table form a pair: ApColours looks up cells by the ids that ApColumns
  // assigns. Attached to the other table, the same numbers would point at unrelated columns, for
  // instance 66 at a count of name server calls.
  k.Hook = ApColours;
  r.push_back(k);
  // Assigning a whole new row replaces everything in k, so the cell set, columns and hook of the
  // All Processes kind do not carry over. The count 84 and the code 325 must agree with PeColumns
  // and its L325 fields in the same way as above.
  k = Kind("PE", "Process_TabSheet_PE", 18, "Process:Entity", 84, L325::LENGTH, 325);
  k.CellSet = 1;
  k.Columns = PeColumns();
  // PeRow completes the text that PeColumns produces, by clearing the lone comma of an absent
  // ancestor and adding the percent signs. Without it both would be visible in the grid as raw
  // values.
  k.Hook = PeRow;
  r.push_back(k);
  return r;
}
