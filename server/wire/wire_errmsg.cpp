// Error replies and their texts.
#include "wire/wire_errmsg.h"

#include "wire/wire_header.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// A text being built: at most `cap` characters are kept, the rest is cut.
struct TEXT {
  // Holds no closing zero byte; n alone says how many characters count, so the text must be passed
  // on with its length.
  char b[256];
  int n = 0;
  // One below the array size by default. ERRMSG_UT_TEXT_FORMAT replaces it with the width of the
  // reply's text field, and because it is the only bound on writes into b it must never exceed the
  // array.
  int cap = 255;
  void add(const char* s, int len = -1) {
    // A negative length means a zero-terminated string. Text from a request or a file name has no
    // terminator and must come with its length.
    if (len < 0) len = static_cast<int>(std::strlen(s));
    for (int i = 0; i < len && n < cap; ++i) b[n++] = s[i];
  }
  void add_int(int32_t v) {
    char t[16];
    int len = std::snprintf(t, sizeof t, "%d", static_cast<int>(v));
    add(t, len);
  }
  void blanks(int count) {
    // Stops quietly at cap, so a caller may ask for more blanks than fit.
    for (int i = 0; i < count && n < cap; ++i) b[n++] = ' ';
  }
};

// Writes value into the first '#' run of text[from..len) and answers the
// position after that run (len when there is none). A '-' just before the
// run is the sign position.
int fill_run(char* text, int len, int from, int32_t value, char fill) {
  int s = from;
  while (s < len && text[s] != '#') ++s;
  // Without a run the text stays as it is, and the returned len makes a following call that starts
  // there find nothing either.
  if (s >= len) return len;
  int e = s;
  while (e < len && text[e] == '#') ++e;
  bool negative = value < 0;
  // Widened before the sign is turned, since the smallest 32-bit value has no positive counterpart
  // in 32 bits.
  int64_t v = negative ? -static_cast<int64_t>(value) : value;
  // Digits go in from the right. In "-#####" the value -48 gives "-   48" with blank fill and
  // "-00048" with zero fill. A value wider than the run loses its leading digits: 123 in "##"
  // becomes "23".
  for (int i = e - 1; i >= s; --i) {
    // The last position is exempt from the fill, so that a zero value still shows one 0.
    if (v == 0 && i != e - 1) {
      text[i] = fill;
    } else {
      text[i] = static_cast<char>('0' + v % 10);
      v /= 10;
    }
  }
  // The minus in a text is a place for the sign, not a fixed character: it turns blank for zero
  // and positive values. Without a minus before the run the sign of a negative value is lost.
  if (s > 0 && text[s - 1] == '-') text[s - 1] = negative ? '-' : ' ';
  return e;
}

// Last step of the formatters: fills number runs if asked, then copies the text out cut to room
// and sets its length. For first_fill_blanks only the difference from -2 matters: -2 leaves the
// runs alone, while any other value fills the first with v1. The second run is filled with v2 only
// when second is set.
void put(char* text, int16_t room, int16_t* length, TEXT& t, int first_fill_blanks = -2, int32_t v1 = 0,
         int32_t v2 = 0, bool second = false, char fill2 = '0') {
  // Fill the formatter's own runs (v1 with blanks, v2 with fill2).
  if (first_fill_blanks != -2) {
    int pos = fill_run(t.b, t.n, 0, v1, ' ');
    // Starts after the first run, so v2 cannot land in digits already written. If the text has no
    // first run, pos is its end and this call does nothing.
    if (second) fill_run(t.b, t.n, pos, v2, fill2);
  }
  int n = t.n;
  // A negative room would become a huge size in the copy below.
  if (room < 0) room = 0;
  if (n > room) n = room;
  std::memcpy(text, t.b, static_cast<size_t>(n));
  *length = static_cast<int16_t>(n);
}

// One line of an error table. The lookup goes from front to back and needs no sorting, but if a
// number were listed twice only the first text would ever be found.
struct NUMTEXT {
  int16_t number;
  const char* text;
};

// Takes a 32-bit number, so a value outside the 16-bit range is simply not found instead of being
// cut to some other error's number. The returned text belongs to the table and must not be freed.
const char* find(const NUMTEXT* table, int count, int32_t number) {
  for (int i = 0; i < count; ++i)
    if (table[i].number == number) return table[i].text;
  return nullptr;
}

// Works on arrays only. Given a pointer, such as the table parameter of find, it would divide the
// pointer's size and yield a wrong count.
#define COUNT_OF(a) static_cast<int>(sizeof(a) / sizeof((a)[0]))

// The texts from 4001 on begin with a blank of their own. After the prefix, which also ends in a
// blank, two blanks therefore separate the number from the text; without the prefix the blank
// leads the message.
const NUMTEXT kFs[] = {
    {1, "End of file (no more records)"},
    {2, "Operation not allowed"},
    {3, "Open or purge of a partition failed"},
    {4, "Open for an alternate key file failed"},
    {5, "Can't get Sequential block buffer"},
    {10, "Record already exists (duplicate key)"},
    {11, "Not found"},
    {12, "The file is in use"},
    {13, "Bad file name format"},
    {14, "No such device/process"},
    {15, "Can't rename across volumes or systems"},
    {16, "Not open"},
    {18, "No such system"},
    {19, "Bad file name format"},
    {20, "Network name violation"},
    {24, "Privileged mode is required"},
    {34, "Ran out of PFS (control block space)"},
    {40, "Timeout"},
    {45, "File is full"},
    {48, "Security violation"},
    {59, "File is bad (corrupt)"},
    {66, "The device is downed"},
    {80, "Invalid operation on audited file or non-audited disk volume"},
    {124, "Line reset is in progress"},
    {140, "Modem error (physical connection failure)"},
    {179, "Application buffer is incorrect"},
    {201, "Path down"},
    {248, "Network line handler error - operation aborted"},
    {564, "The operation is not supported for this file type."},
    {580, "File oversize-Open needs 64-bit keys"},
    {590, "Bad parameter (internal error usually)"},
    {638, "Cannot stop until stopmode 1"},
    {639, "Insufficient privilege"},
    {1028, "Access type not allowed"},
    {3503, "Server does not support this dialect"},
    {3504, "Request type not supported"},
    {4001, " Not owner, permission denied"},
    {4002, " No such file or directory"},
    {4003, " No such process or table entry"},
    {4004, " Interrupted system call"},
    {4005, " I/O error"},
    {4006, " No such device or address"},
    {4007, " Argument list too long"},
    {4008, " Exec format error"},
    {4009, " Bad file descriptor"},
    {4010, " No children"},
    {4011, " No more processes"},
    {4012, " Insufficient user memory"},
    {4013, " Permission denied"},
    {4014, " Bad address"},
    {4016, " Mount device busy"},
    {4017, " File already exists"},
    {4018, " Cross-device link"},
    {4019, " No such device"},
    {4020, " Not a directory"},
    {4021, " Is a directory"},
    {4022, " Invalid function argument"},
    {4023, " File table overflow"},
    {4024, " Maximum number of files already open"},
    {4025, " Not a typewriter"},
    {4027, " File too large"},
    {4028, " No space left on device"},
    {4029, " Illegal seek"},
    {4030, " Read only file system"},
    {4031, " Too many links"},
    {4032, " Broken pipe or no reader on socket"},
    {4033, " Argument out of range"},
    {4034, " Value out of range"},
    {4045, " Deadlock condition"},
    {4046, " No record locks available"},
    {4099, " Function not implemented"},
    {4101, " Operation would block"},
    {4102, " Operation now in progress"},
    {4103, " Operation already in progress"},
    {4104, " Socket operation on non-socket"},
    {4105, " Destination address required"},
    {4106, " Message too long"},
    {4107, " Protocol wrong type for socket"},
    {4108, " Protocol not available"},
    {4109, " Protocol not supported"},
    {4110, " Socket type not supported"},
    {4111, " Operation not supported on socket"},
    {4112, " Protocol family not supported"},
    {4113, " Address family not supported"},
    {4114, " Address already in use"},
    {4115, " Can't assign requested address"},
    {4116, " Network is down"},
    {4117, " Network is unreachable"},
    {4118, " Network dropped connection on reset"},
    {4119, " Software caused connection abort"},
    {4120, " Connection reset by remote host"},
    {4121, " No buffer space available"},
    {4122, " Socket is already connected"},
    {4123, " Socket is not connected"},
    {4124, " Can't send after socket shutdown"},
    {4126, " Connection timed out"},
    {4127, " Connection refused"},
    {4128, " Host is down"},
    {4129, " No route to host"},
    {4131, " File name too long"},
    {4132, " Directory not empty"},
    {4195, " Out-of-band data available"},
    {4196, " Invalid socket call"},
    {4197, " File type not supported"},
    {4198, " C file (code 180) not odd-unstructured"},
    {4199, " Insufficient internal memory"},
};

// Numbers missing here give an empty text, but the catalogue text placed before it in an error
// reply still shows the number.
const NUMTEXT kEmsDist[] = {
    {501, "End of file for distributor"},
    {1018, "Error accessing collector (not running / security)"},
    {1020, "Error loading filter (not found / incorrect type)"},
    {1031, "Security failure or empty emslog"},
    {1032, "End of file for logfile"},
    {1045, "Invalid file/device"},
};

const NUMTEXT kMeas[] = {
    {3200, "MEASCB not set to -1's or modified after initial call"},
    {3203, "Bad parameter value"},
    {3213, "No MEASCTL in requested entity's cpu"},
    {3219, "MEASURE subsystem is stopped"},
    {3251, "Bad format"},
    {3255, "Measure file already open"},
    {3264, "Wrong type of object file specified"},
    {3265, "Processh code range file open or read error"},
    {3268, "Processh code range file specified too many code ranges"},
    {3271, "CONTAB full because of too many Processh code ranges"},
    {3281, "IF counter name was not found"},
    {3301, "Measurement number invalid"},
    {3306, "MEASURE table full (maximum of 64)"},
    {3308, "Interval too small or too large"},
    {3404, "Process stopped"},
};

// The keys are negative and are compared with their sign, so a caller has to pass the error as it
// came, not its absolute value.
const NUMTEXT kSpi[] = {
    {-1, "Invalid buffer format"},     {-2, "Illegal parameter value"},
    {-3, "Missing parameter"},         {-4, "Illegal parameter address"},
    {-5, "Buffer full"},               {-6, "Invalid checksum"},
    {-7, "Internal SPI error"},        {-8, "Token not found"},
    {-9, "Illegal token code or map"}, {-10, "Invalid subsystem ID (SSID)"},
    {-11, "Operation not supported"},  {-12, "Insufficient stack space"},
};

// None of these numbers has 2, 4, 6, 8 or 10 as its high byte (5122 has 20, 6149 has 24). The
// spooler formatter tests for those bytes first, and an entry added here with one of them would
// never be reached.
const NUMTEXT kSpooler[] = {
    {5122, "Invalid data file or Job Open on EOF"},
    {6149, "Parameter error"},
    {6151, "Entry not found"},
    {6153, "Entry not found"},
    {6154, "Entry is not in the proper state for the requested command"},
    {6156, "Security Violation"},
    {6159, "Cannot delete job that is associated with a font"},
    {6160, "Can't alter certain job attributes when part of a batch"},
    {6161, "Can't link when job batch attributes don't match"},
    {6162, "Can't link when job is already linked"},
    {6163, "Can't unlink a job that is not linked"},
};

// Keyed by the status, not by the error; the formatter looks here only when the error is 48.
const NUMTEXT kUserAuth[] = {
    {1, "User does not exist or password is incorrect"},
    {2, "Cannot authenticate with numeric User ID (ggg,nnn)"},
    {3, "$CMON rejected the logon"},
    {4, "Conditions for a blind logon are not satisfied"},
    {5, "Authentication record frozen"},
    {6, "Authentication record expired"},
    {10, "Password expired: user cannot log on"},
    {13, "Password change request: new password is too short"},
    {14, "Password change request: new password is too long"},
    {15, "Password change request: password cannot be reused"},
    {16, "Password change request: new password does not have quality"},
    {17, "Password change request: new password contains blank characters"},
    {18, "Password change request: new password is not verified"},
    {19, "Password change request: change cannot made during allowed time"},
    {20, "Password change request: change is denied due to a system error"},
    {21, "Cannot authenticate the super ID - usage prevented by KAVO"},
};

// A text may hold one run of '#', which takes the detail. Errors 0 and 1 are handled before the
// lookup, so entries for them would have no effect.
const NUMTEXT kPi[] = {
    {2, "PROCESS_GETINFO_: Parameter error - param -#####"},
    {3, "PROCESS_GETINFO_: Bounds error - param -#####"},
    {4, "Process does not exist"},
    {5, "CPU does not exist"},
    {6, "Unable to communicate with node"},
    {9, "PROCESS_GETINFO_: Search attribute invalid - code -#####"},
    {10, "PROCESS_GETINFO_: Invalid search attribute - code -#####"},
    {11, "PROCESS_GETINFO_: Invalid return attribute - code -#####"},
    {12, "PROCESS_GETINFO_: Invalid search option"},
};

// These texts follow directly after "Error OPENEDIT-", without a blank between.
const NUMTEXT kOpenEdit[] = {
    {-1, "Page-count value is inconsistent"},
    {-2, "Page-table tags are out of order"},
    {-3, "Page-table tag is outside legal range"},
    {-4, "Page-table block number is outside of file"},
    {-5, "Page table has duplicate block numbers"},
};

// Errors 1, 2 and 3 have their own branches in the formatter and never reach this table.
const NUMTEXT kPcreate[] = {
    {14, "Undefined externals"},
    {15, "No Process Control Block available"},
    {16, "Unable to allocate virtual address space"},
    {17, "Unlicensed privileged program"},
};

// The keys are positive because the formatter looks up the absolute value; a negative key would
// never match.
const NUMTEXT kSqlmp[] = {
    {100, "End of File"},
    {255, "Can't get SQL version of catalog"},
    {1301, "A TMF trnasaction could not be started"},
    {3015, "Invalid SQL statement syntax"},
    {3025, "Invalid file name"},
    {4060, "Table or view could not be found"},
    {6008, "Statistics or partitions not available"},
    {8004, "No SQL/MP runtime license (HP product)"},
    {8025, "Not SQL Compiled"},
    {8026, "Must SQL SQL Recompile"},
    {8027, "Must SQL SQL Recompile"},
    {8031, "Statement must be prepared"},
    {8217, "Statement requires a cursor"},
};

// The catalogue. nullptr: a formatter makes the whole text.
const char* const kCatalogue[ERRMSG_CODE_MAX + 1] = {
    nullptr,
    "EMS Distributor error (<?INT16>) ",                                 // 1, then the distributor's text
    nullptr,                                                             // 2 file system
    "Measure error (<?INT16>) ",                                         // 3, then the Measure text
    nullptr,                                                             // 4 process creation
    "SPI error -##### : ",                                               // 5, then the SPI text
    nullptr,                                                             // 6 spooler
    nullptr,                                                             // 7 user authentication
    nullptr,                                                             // 8 process information
    nullptr,                                                             // 9 EDIT file
    nullptr,                                                             // 10 SQL/MP
    "TCP/IP message header length is invalid",                           // 11
    "Element within a message has an invalid length",                    // 12
    "The server did not recognize the request (msgnbr)",                 // 13
    "The server did not recognize the request (submsgnbr)",              // 14
    "The request has a bad header length (header_length)",               // 15
    "KAVO tried to start a general server failed",                       // 16
    "KAVO tried to open general server and the open failed",             // 17
    "A File System error occurred on a general server - Error -#####",   // 18
    "A bad job number was specified",                                    // 19
    "A bad batch ID was specified",                                      // 20
    "A bad User ID was specified",                                       // 21
    "The job is not linked to a batch",                                  // 22
    "Bad collector name - ",                                             // 23, then the file-system text
    "A bad number of copies was specified",                              // 24
    "A bad selection priority was specified",                            // 25
    "A bad cpu number was specified",                                    // 26
    "Data not found within the maximum records allowed",                 // 27
    "Internal error - Bad Data-type-code",                               // 28
    "Internal error - Bad search count",                                 // 29
    "User not logged on",                                                // 30
    "Unexpected problem - process access id not available",              // 31
    "Resources have been released (Reissue request)",                    // 32
    "Item was not found",                                                // 33
    "Disk I/O error encountered : -#####",                               // 34
    "Bad data qualifier specified",                                      // 35
    "Internal error - Bad data qualifier type",                          // 36
    "Feature not available - history",                                   // 37
    "Internal error - Enumeration failed",                               // 38
    "Commands requiring Logon have been disabled",                       // 39
    "USER_GETINFO_ unexpected problem - error -#####",                   // 40
    "Bad number of items to search specified",                           // 41
    "KAVO can't open an EMS distributer (-#####)",                       // 42
    "KAVO can't write startup message to EMS distributer (-#####)",      // 43
    "An invalid selection was made",                                     // 44
    "File limits reached",                                               // 45
    "Maximum entities allowed has been exceeded",                        // 46
    "Maximum counter space has been exceeded",                           // 47
    "Process already under measurement (only 1 at a time allowed)",      // 48
    "MEASCTL internal error",                                            // 49
    "MEASCTL internal error",                                            // 50
    "Nothing specified",                                                 // 51
    "Measuring $* is not allowed",                                       // 52
    "Process <?VDATA> is not running",                                   // 53, then blanks to 80
    "Bad process name specified",                                        // 54
    "Bad database indicator specified",                                  // 55
    "Requested database is not available",                               // 56
    "Requested action is not valid",                                     // 57
    "Requested priority is not valid",                                   // 58
    "Can't use an * must specify a $spool (supervisor) name",            // 59
    "Invalid file name resolve level specified",                         // 60
    "Bad maximum number of extents specified",                           // 61
    "Bad security string specified",                                     // 62
    "MEASURE version/info not available",                                // 63
    "Bad file code specified",                                           // 64
    "Item not found or has stopped",                                     // 65
    "Cpu,pin not allowed",                                               // 66
    "Bad starting page number",                                          // 67
    "Bad ending page number",                                            // 68
    "Bad percentage value specified",                                    // 69
    "KAVO feature disabled",                                             // 70
    "Bad process type specified",                                        // 71
    "This is a test fatal error message",                                // 72
};

// Stands in for a code outside the catalogue, so that such an error still reaches the client with
// some text.
const char kUnexpected[] = "Internal error - Unexpected otherwise";

// "<?INT16>" and "<?VDATA>" of a catalogue text, replaced.
void add_template(TEXT& t, const char* tmpl, int32_t num1, const char* detail, int16_t detail_length) {
  // Copies character by character and swaps each marker for its value. strncmp stops at the
  // closing zero, so testing for an eight-character marker near the end does not read past the
  // text.
  for (const char* p = tmpl; *p;) {
    if (std::strncmp(p, "<?INT16>", 8) == 0) {
      // An omitted number prints as 0. A given one prints in full 32-bit form with its sign,
      // unlike the runs of '#', which have a fixed width.
      t.add_int(num1 == ERRMSG_NONE ? 0 : num1);
      p += 8;
    } else if (std::strncmp(p, "<?VDATA>", 8) == 0) {
      // Without detail the marker simply disappears, and the blanks on both sides of it remain.
      if (detail && detail_length > 0) t.add(detail, detail_length);
      p += 8;
    } else {
      t.add(p, 1);
      ++p;
    }
  }
}

// A formatter's text appended at the end of t, given the room left.
template <typename F>
void append(TEXT& t, F formatter) {
  // The formatter writes straight into the free part of t.b and reports how much it used. It must
  // stay within the room it is given, because the length is added unchecked; the formatters here
  // do so by ending in put. With cap 80 and n 20 it may write 60 characters.
  int16_t len = 0;
  formatter(t.b + t.n, static_cast<int16_t>(t.cap - t.n), &len);
  t.n += len;
}

// The formatters take 16-bit numbers. An omitted one becomes 0, and of a larger value only the low
// 16 bits remain: 70000 turns into 4464.
int16_t n16(int32_t v) { return v == ERRMSG_NONE ? 0 : static_cast<int16_t>(v); }

// The table's text of the error, or no text when the table has none.
void put_listed(char* text, int16_t room, int16_t* length, const NUMTEXT* table, int count, int16_t error) {
  TEXT t;
  // An unlisted error yields length 0 and not a general text, so the caller must show the number
  // itself.
  if (const char* s = find(table, count, error)) t.add(s);
  put(text, room, length, t);
}

}  // namespace

// --- Formatters --------------------------------------------------------------
void ERRMSG_UT_TEXT_FORMAT_FS(char* text, int16_t room, int16_t* length, int16_t with_prefix, int16_t error) {
  TEXT t;
  const char* s = find(kFs, COUNT_OF(kFs), error);
  // An error without a text gets the prefix even when the caller asked for none, since the number
  // is then all there is to tell. Error 11 without prefix gives "Not found"; error 9999 gives
  // "File System error (9999) ", with its closing blank.
  if (with_prefix || !s) {
    t.add("File System error (");
    t.add_int(error);
    t.add(") ");
  }
  if (s) t.add(s);
  put(text, room, length, t);
}

void ERRMSG_UT_TEXT_FORMAT_EMSDIST(char* text, int16_t room, int16_t* length, int16_t error) {
  put_listed(text, room, length, kEmsDist, COUNT_OF(kEmsDist), error);
}

void ERRMSG_UT_TEXT_FORMAT_MEAS(char* text, int16_t room, int16_t* length, int16_t error) {
  put_listed(text, room, length, kMeas, COUNT_OF(kMeas), error);
}

void ERRMSG_UT_TEXT_FORMAT_SPI(char* text, int16_t room, int16_t* length, int16_t error) {
  put_listed(text, room, length, kSpi, COUNT_OF(kSpi), error);
}

void ERRMSG_UT_TEXT_FORMAT_SPOOLER(char* text, int16_t room, int16_t* length, int16_t error) {
  TEXT t;
  // Unsigned, so that a negative error splits into two plain bytes without the sign spreading into
  // the high one.
  uint16_t u = static_cast<uint16_t>(error);
  int high = u >> 8;
  // With one of these high bytes the low byte is a file-system error. For example 523 is 2 * 256 +
  // 11, which gives "File System error (11) Not found".
  if (high == 2 || high == 4 || high == 6 || high == 8 || high == 10) {
    append(t, [&](char* p, int16_t r, int16_t* l) { ERRMSG_UT_TEXT_FORMAT_FS(p, r, l, -1, u & 0xFF); });
    put(text, room, length, t);
    return;
  }
  if (const char* s = find(kSpooler, COUNT_OF(kSpooler), error)) {
    t.add(s);
    put(text, room, length, t);
    return;
  }
  t.add("SPOOLER error -#####");
  // The 0 only switches the filling on. Error 300 has high byte 1 and is not listed, so it lands
  // here and is padded with blanks.
  put(text, room, length, t, 0, error);
}

void ERRMSG_UT_TEXT_FORMAT_USERAUTH(char* text, int16_t room, int16_t* length, int16_t error, int16_t status) {
  TEXT t;
  // The status is used for error 48 only. For every other error the text is fixed and shows
  // neither the error nor the status.
  if (error != 48) {
    t.add("USER_AUTHENTICATE_ unexpected problem");
  } else if (const char* s = find(kUserAuth, COUNT_OF(kUserAuth), status)) {
    t.add(s);
  } else {
    t.add("USER_AUTHENTICATE_ error -##### status -#####");
    // Two runs with different fills: the error is padded with blanks and the status with zeros.
    // Error 48 with status 7 ends in 00007.
    put(text, room, length, t, 0, error, status, true, '0');
    return;
  }
  put(text, room, length, t);
}

void ERRMSG_UT_TEXT_FORMAT_PI(char* text, int16_t room, int16_t* length, int16_t error, int16_t detail) {
  TEXT t;
  // No error means no text: the length is 0, and a caller that appends the result adds nothing.
  if (error == 0) {
    put(text, room, length, t);
    return;
  }
  if (error == 1) {
    t.add("PROCESS_GETINFO_: ");
    // For error 1 the detail is itself a file-system error, and its text is made with the prefix
    // so that the number shows.
    append(t, [&](char* p, int16_t r, int16_t* l) { ERRMSG_UT_TEXT_FORMAT_FS(p, r, l, -1, detail); });
    put(text, room, length, t);
    return;
  }
  if (const char* s = find(kPi, COUNT_OF(kPi), error)) {
    t.add(s);
    // The run of these texts takes the detail with leading zeros.
    fill_run(t.b, t.n, 0, detail, '0');
    put(text, room, length, t);
    return;
  }
  t.add("PROCESS_GETINFO_: Error -##### status -#####");
  // An unlisted error shows both numbers. The detail gets leading zeros here as in the listed
  // texts, while the error is padded with blanks.
  put(text, room, length, t, 0, error, detail, true, '0');
}

void ERRMSG_UT_TEXT_FORMAT_OPENEDIT(char* text, int16_t room, int16_t* length, int16_t error) {
  TEXT t;
  t.add("Error OPENEDIT-");
  // Deliberately empty: zero keeps only the prefix, and catching it here keeps it out of the last
  // branch, which would report it as an unlisted error.
  if (error == 0) {
  } else if (const char* s = find(kOpenEdit, COUNT_OF(kOpenEdit), error)) {
    t.add(s);
  } else {
    t.add("Error -#####");
    // The '-' that closes "OPENEDIT-" is not touched, because only the one right before the run
    // counts as the sign position. Error -9 ends in "Error -    9".
    put(text, room, length, t, 0, error);
    return;
  }
  put(text, room, length, t);
}

void ERRMSG_UT_TEXT_FORMAT_PCREATE(char* text, int16_t room, int16_t* length, const char* program,
                                   int16_t program_length, int16_t error, int16_t detail) {
  TEXT t;
  if (error == 1) {
    t.add("Process create error - file ");
    // The file part: the last part of the name.
    int len = program ? program_length : 0;
    if (len < 0) len = 0;
    // start ends up behind the last '.' or '/'. For "$vol.sub.prog" it is 9 and the part has 4
    // characters. A name without a separator is used from its beginning.
    int start = 0;
    for (int i = 0; i < len; ++i)
      if (program[i] == '.' || program[i] == '/') start = i + 1;
    int part = len - start;
    if (part > 8) part = 8;
    if (part > 0) t.add(program + start, part);
    // The name always takes eight columns: a longer one is cut, a shorter one padded, and a
    // missing name or one that ends in a separator gives eight blanks.
    t.blanks(8 - (part > 0 ? part : 0));
    t.add(" (");
    // Asked for without the prefix to keep the brackets short. An unlisted detail still brings the
    // prefix along, with a second pair of brackets inside.
    append(t, [&](char* p, int16_t r, int16_t* l) { ERRMSG_UT_TEXT_FORMAT_FS(p, r, l, 0, detail); });
    t.add(")");
    put(text, room, length, t);
    return;
  }
  if (error == 2 || error == 3) {
    // The run has two places and no sign position: detail 7 gives "( 7)", and of 123 only "(23)"
    // remains.
    t.add(error == 2 ? "Parameter error (##)" : "Bounds error (##)");
    put(text, room, length, t, 0, detail);
    return;
  }
  if (const char* s = find(kPcreate, COUNT_OF(kPcreate), error)) {
    t.add(s);
    put(text, room, length, t);
    return;
  }
  t.add("Error -##### (detail -#####)");
  // Both numbers are padded with blanks here, unlike the two-number texts of the other formatters,
  // which fill the second with zeros.
  put(text, room, length, t, 0, error, detail, true, ' ');
}

void ERRMSG_UT_TEXT_FORMAT_SQLMP(char* text, int16_t room, int16_t* length, int16_t error) {
  TEXT t;
  t.add("Error SQL/MP (");
  t.add_int(error);
  t.add(") ");
  // The number printed keeps its sign but the lookup ignores it, so 100 and -100 both end in "End
  // of File". An unlisted error keeps just the prefix and its number.
  if (const char* s = find(kSqlmp, COUNT_OF(kSqlmp), std::abs(static_cast<int32_t>(error)))) t.add(s);
  put(text, room, length, t);
}

int16_t ERRMSG_FS_TEXT_COUNT() { return static_cast<int16_t>(COUNT_OF(kFs)); }
// Answers nullptr for an unlisted error, where ERRMSG_UT_TEXT_FORMAT_FS would make a text from the
// number. The pointer leads into the table and stays valid for the whole run.
const char* ERRMSG_FS_TEXT(int16_t error) { return find(kFs, COUNT_OF(kFs), error); }

// nullptr has two meanings: the code is outside the catalogue, or a formatter makes its whole
// text, as for code 2. The text comes raw, with its markers and '#' runs unfilled.
const char* ERRMSG_CATALOGUE_TEXT(int16_t code) {
  if (code < 1 || code > ERRMSG_CODE_MAX) return nullptr;
  return kCatalogue[code];
}

// --- Entry points ------------------------------------------------------------
void ERRMSG_UT_TEXT_FORMAT(char* reply, char error_class, int16_t code, int32_t num1, int32_t num2,
                           const char* detail, int16_t detail_length) {
  reply[HS_ERROR_INDICATOR] = error_class;
  TEXT t;
  // Narrowed before anything is added, so every later step, including the room given to the
  // formatters, is bounded by the reply's text field.
  t.cap = HS_ERROR_TEXT_LENGTH;
  // Makes pointer and length agree, so the code below can go by the length alone.
  if (detail_length < 0 || !detail) detail_length = 0;
  // Formatters that fill their own runs leave none for num1 and num2.
  switch (code) {
    case 1:
    case 3: {
      add_template(t, kCatalogue[code], num1, nullptr, 0);
      int at = t.n;
      // Ten blanks are laid down first and the formatter then writes over them from the same
      // position. An unlisted error, whose text is empty, leaves the blanks standing.
      t.blanks(10);
      int16_t len = 0;
      if (code == 1)
        ERRMSG_UT_TEXT_FORMAT_EMSDIST(t.b + at, static_cast<int16_t>(t.cap - at), &len, n16(num1));
      else
        ERRMSG_UT_TEXT_FORMAT_MEAS(t.b + at, static_cast<int16_t>(t.cap - at), &len, n16(num1));
      // The length only grows here. A text of 19 characters replaces the ten blanks and extends n
      // by nine, while one shorter than ten would keep the remaining blanks. Going through append
      // instead would put the text behind the blanks.
      if (at + len > t.n) t.n = at + len;
      break;
    }
    case 2:
      append(t, [&](char* p, int16_t r, int16_t* l) { ERRMSG_UT_TEXT_FORMAT_FS(p, r, l, -1, n16(num1)); });
      break;
    case 4:
      append(t, [&](char* p, int16_t r, int16_t* l) {
        // For this code the detail is the program's file name, num1 the creation error and num2
        // its detail.
        ERRMSG_UT_TEXT_FORMAT_PCREATE(p, r, l, detail, detail_length, n16(num1), n16(num2));
      });
      break;
    case 5:
      add_template(t, kCatalogue[code], num1, nullptr, 0);
      // The run in the catalogue text is still open at this point; it is filled with num1 in the
      // common step after the switch.
      append(t, [&](char* p, int16_t r, int16_t* l) { ERRMSG_UT_TEXT_FORMAT_SPI(p, r, l, n16(num1)); });
      break;
    case 6:
      append(t, [&](char* p, int16_t r, int16_t* l) { ERRMSG_UT_TEXT_FORMAT_SPOOLER(p, r, l, n16(num1)); });
      break;
    case 7:
      append(t, [&](char* p, int16_t r, int16_t* l) {
        ERRMSG_UT_TEXT_FORMAT_USERAUTH(p, r, l, n16(num1), n16(num2));
      });
      break;
    case 8:
      append(t, [&](char* p, int16_t r, int16_t* l) { ERRMSG_UT_TEXT_FORMAT_PI(p, r, l, n16(num1), n16(num2)); });
      break;
    case 9:
      append(t, [&](char* p, int16_t r, int16_t* l) { ERRMSG_UT_TEXT_FORMAT_OPENEDIT(p, r, l, n16(num1)); });
      break;
    case 10:
      append(t, [&](char* p, int16_t r, int16_t* l) { ERRMSG_UT_TEXT_FORMAT_SQLMP(p, r, l, n16(num1)); });
      break;
    case 23:
      t.add(kCatalogue[code]);
      append(t, [&](char* p, int16_t r, int16_t* l) { ERRMSG_UT_TEXT_FORMAT_FS(p, r, l, -1, n16(num1)); });
      break;
    case 53:
      add_template(t, kCatalogue[code], num1, detail, detail_length);
      // Pads to the full field, so this message overwrites all of it, whatever the reply held
      // there before.
      t.blanks(t.cap - t.n);
      break;
    default:
      // The nullptr test guards add_template, which reads the text at once. The codes from 1 up
      // that have no catalogue text are all caught by their own cases above.
      if (code >= 1 && code <= ERRMSG_CODE_MAX && kCatalogue[code])
        add_template(t, kCatalogue[code], num1, detail, detail_length);
      else
        t.add(kUnexpected);
      break;
  }
  int pos = 0;
  // num1 takes the first run and num2 the next one, and when num1 is omitted pos stays 0 and num2
  // takes the first. Code 18 with num1 48 ends in "Error     48". A run whose number is omitted
  // keeps its '#' characters.
  if (num1 != ERRMSG_NONE) pos = fill_run(t.b, t.n, 0, num1, ' ');
  if (num2 != ERRMSG_NONE) fill_run(t.b, t.n, pos, num2, '0');
  // Copies only the characters made. The rest of the text field keeps its old content, so a caller
  // that reuses a reply area has to blank the field beforehand.
  std::memcpy(reply + HS_ERROR_TEXT, t.b, static_cast<size_t>(t.n));
}

// Touches only the error indicator and the text. The other header fields must already be set,
// which makes this the call for a reply whose header is built.
void ERRMSG_CREATE(char* reply, char error_class, int16_t code, int32_t num1, int32_t num2) {
  ERRMSG_UT_TEXT_FORMAT(reply, error_class, code, num1, num2);
}

void ERRMSG_CREATE_FIXED(char* reply, int16_t* reply_length, const char* request, int32_t request_length,
                         char error_class, int16_t code, int32_t num1, int32_t num2) {
  // The header is set up before the text goes in, so that nothing written by this step can replace
  // the error indicator or the message.
  INIT_HEADER_RESPONSE_STD(reply, reply_length, request, request_length, HEADER_STD_LENGTH, HEADER_STD_LENGTH,
                           reply + HS_LAST_BYTE);
  // A fixed error reply is the header alone, so its length is set here whatever the header step
  // left in it. A caller with no use for the length may pass nullptr.
  if (reply_length) *reply_length = HEADER_STD_LENGTH;
  ERRMSG_UT_TEXT_FORMAT(reply, error_class, code, num1, num2);
}

// Needs nothing from the request, which makes it usable when the request's own header cannot be
// read or believed.
void ERRMSG_BARE_HEADER(char* reply, char error_class, int16_t code, int32_t num1, int32_t num2) {
  // Must come first: it gives every field not set below a blank value and clears the text field,
  // of which the formatter writes only the part it needs.
  std::memset(reply, ' ', HEADER_STD_LENGTH);
  // Message length and header length are the same because no data follows the header.
  HEADER_STD_SET_MSG_LENGTH(reply, HEADER_STD_LENGTH);
  HEADER_STD_SET_MSG_NBR(reply, WIRE_MSG_NBR);
  HEADER_STD_SET_SUB_MSG_NBR(reply, WIRE_CODE_UNKNOWN_REQUEST);
  HEADER_STD_SET_HEADER_LENGTH(reply, HEADER_STD_LENGTH);
  ERRMSG_UT_TEXT_FORMAT(reply, error_class, code, num1, num2);
}

// Stores an error for a later ERRMSG_LOAD_INFO. The detail is copied into the block, so the
// caller's buffer may be reused as soon as this returns.
void ERRMSG_INFO_SET(ERRMSG_INFO* info, int16_t code, int16_t num1, int16_t num2, const char* detail,
                     int16_t detail_length) {
  info->code = code;
  info->num1 = num1;
  info->num2 = num2;
  if (!detail || detail_length < 0) detail_length = 0;
  // A longer detail is cut without notice. The stored length is the cut one, so it always matches
  // the bytes that were copied.
  if (detail_length > ERRMSG_INFO_DETAIL_MAX) detail_length = ERRMSG_INFO_DETAIL_MAX;
  info->detail_length = detail_length;
  // Bytes of info->detail past the new length keep their earlier content; readers must go by
  // detail_length.
  if (detail_length > 0) std::memcpy(info->detail, detail, static_cast<size_t>(detail_length));
}

void ERRMSG_LOAD_INFO(const ERRMSG_INFO& info, char* reply) {
  int16_t dl = info.detail_length;
  // Limited again although ERRMSG_INFO_SET has done so, because a block filled in some other way
  // could carry any length and lead the formatter past the end of detail.
  if (dl < 0) dl = 0;
  if (dl > ERRMSG_INFO_DETAIL_MAX) dl = ERRMSG_INFO_DETAIL_MAX;
  // The block holds no error class, so an error loaded from it is reported as nonfatal; a fatal
  // one has to be written through another entry point.
  ERRMSG_UT_TEXT_FORMAT(reply, Const_kavo_ei_nonfatal, info.code, info.num1, info.num2, info.detail, dl);
}
