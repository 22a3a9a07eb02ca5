// Process, file and environment routines.
#include "runtime/lb_proc.h"

#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <string>

#include "platform/base/bigendian.h"
#include "platform/base/errors.h"
#include "platform/files/fileinfo.h"
#include "platform/files/kskind.h"
#include "platform/io/define.h"
#include "platform/io/fileio.h"
#include "platform/node/node.h"
#include "platform/names/names.h"
#include "platform/proc/pair.h"
#include "platform/proc/proc.h"
#include "platform/proc/procinfo.h"
#include "runtime/lb_logmsg.h"

int16_t LB_MYCPU() {
  int16_t h[10], cpu = 0;
  PROCESSHANDLE_GETMINE_(h);
  PROCESSHANDLE_DECOMPOSE_(h, &cpu);
  return cpu;
}

int16_t LB_MYPIN() {
  int16_t h[10];
  int32_t pin = 0;
  PROCESSHANDLE_GETMINE_(h);
  PROCESSHANDLE_DECOMPOSE_(h, nullptr, &pin);
  // The pin is decomposed as 32 bits and narrowed here to the 16 bits callers take.
  return static_cast<int16_t>(pin);
}

int32_t LB_MYNODENUMBER() { return NODE_CURRENT().node_number; }

// Neither pads nor terminates the name, so the caller needs the length. A name longer than max
// gives 0 and leaves the buffer alone.
int16_t LB_MYPNAME(char* buffer, int16_t max, int16_t* length) {
  char d[64];
  int16_t dl = 0;
  if (PROCESS_GETINFO_(nullptr, d, sizeof(d), &dl) != 0) return 0;
  if (dl > max) return 0;
  std::memcpy(buffer, d, static_cast<size_t>(dl));
  if (length != nullptr) *length = dl;
  return -1;
}

// Reduces the process's full name to its bare process name: "\SYS.$ABC:12" loses the node, then
// everything from the colon, and "$ABC" is stored with two blanks. Without a buffer it is just a
// test for being named.
int16_t LB_NAMED_PROCESS(char* name6) {
  char d[64];
  int16_t dl = 0;
  if (PROCESS_GETINFO_(nullptr, d, sizeof(d), &dl) != 0) return 0;
  std::string s(d, static_cast<size_t>(dl));
  size_t dot = s.find('.');
  // The part before the first dot is dropped only when a backslash marks it as a node name.
  std::string p = dot != std::string::npos && s[0] == '\\' ? s.substr(dot + 1) : s;
  if (p.empty() || p[0] != '$') return 0;
  size_t end = p.find_first_of(":.");
  if (end != std::string::npos) p = p.substr(0, end);
  if (p.size() < 2) return 0;  // "$:cpu:pin" is an unnamed process
  if (name6 != nullptr) {
    std::memset(name6, ' ', 6);
    std::memcpy(name6, p.data(), std::min<size_t>(6, p.size()));
  }
  return -1;
}

void LB_PROGRAM_NAME(char* name8) {
  // Blanked first, so a failed query leaves eight blanks.
  std::memset(name8, ' ', 8);
  char prog[64];
  int16_t pl = 0;
  if (PROCESS_GETINFO_(nullptr, nullptr, 0, nullptr, nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr,
                       nullptr, nullptr, nullptr, prog, sizeof(prog), &pl) != 0)
    return;
  std::string s(prog, static_cast<size_t>(pl));
  // Cuts at the last dot and then at the last slash, which serves both name styles:
  // "$DATA.BIN.SERVER" gives "SERVER" and "/opt/x.y/prog" gives "prog". Names over eight
  // characters are cut.
  size_t dot = s.rfind('.');
  if (dot != std::string::npos) s = s.substr(dot + 1);
  size_t slash = s.rfind('/');
  if (slash != std::string::npos) s = s.substr(slash + 1);
  std::memcpy(name8, s.data(), std::min<size_t>(8, s.size()));
}

namespace {

// The shared body of the LB_FILE_OPEN routines. Action 0 leaves a failure to the caller, while 1
// and 2 log it and go to LB_LOGMSG as its action. With check set, a file number that is already 0
// or more is taken as open and left as it is.
int16_t open_with(int16_t action, bool check, const char* name, int16_t length, int16_t* file, int16_t access,
                  int16_t exclusion, int16_t nowait, int16_t depth, int16_t options) {
  if (check && file != nullptr && *file >= 0) return 0;
  int16_t err = FEMISSPARM;
  if (name == nullptr || file == nullptr) {
    // The caller's file number is made -1 here so that the test below sees a failed open.
    if (file != nullptr) *file = -1;
  } else {
    err = FILE_OPEN_(name, length, file, access, exclusion, nowait, depth, options);
  }
  // Failure is judged by the file number, not the error: an open that gives both a warning and a
  // valid number is not logged, but its error is still returned.
  if ((file == nullptr || *file == -1) && action != 0)
    LB_LOGMSG(3, "UNABLE TO OPEN FILE", -1, name, name != nullptr ? length : 0, err, action);
  return err;
}

}  // namespace

int16_t LB_FILE_OPEN(const char* n, int16_t l, int16_t* f, int16_t a, int16_t e, int16_t w, int16_t d, int16_t o) {
  return open_with(0, false, n, l, f, a, e, w, d, o);
}
int16_t LB_FILE_OPEN_ABEND(const char* n, int16_t l, int16_t* f, int16_t a, int16_t e, int16_t w, int16_t d,
                           int16_t o) {
  return open_with(1, false, n, l, f, a, e, w, d, o);
}
int16_t LB_FILE_OPEN_STOP(const char* n, int16_t l, int16_t* f, int16_t a, int16_t e, int16_t w, int16_t d,
                          int16_t o) {
  return open_with(2, false, n, l, f, a, e, w, d, o);
}
// The file number is read before the open, so the caller must set it to -1 beforehand; a leftover
// value of 0 or more would skip the open.
int16_t LB_FILE_OPEN_CHECK(const char* n, int16_t l, int16_t* f, int16_t a, int16_t e, int16_t w, int16_t d,
                           int16_t o) {
  return open_with(0, true, n, l, f, a, e, w, d, o);
}

int16_t LB_FILE_OPEN_HOMETERM(int16_t* file) {
  const char* n = PLAT_HOMETERM_NAME();
  return FILE_OPEN_(n, static_cast<int16_t>(std::strlen(n)), file);
}

// An empty or absent text gives 0 and leaves *length as it was. The text is not terminated here.
int16_t LB_GET_STARTUP_MSG(char* buffer, int16_t max, int16_t* length) {
  int16_t n = SMU_STARTUP_GETTEXT_("*ALL*", 5, buffer, max);
  if (n <= 0) return 0;
  if (length != nullptr) *length = n;
  return -1;
}

int16_t LB_GET_PARAM_MSG(char* buffer, int16_t max, int16_t* length) {
  int16_t n = SMU_PARAM_GETTEXT_("*ALL*", 5, buffer, max);
  if (n <= 0) {
    // Clears the word at byte 2, so a caller that goes on to read it after a failure finds 0 and
    // not old buffer contents.
    if (max >= 4) buffer[2] = buffer[3] = 0;
    return 0;
  }
  if (length != nullptr) *length = n;
  return -1;
}

int16_t LB_SIGNALTIMEOUT(int32_t timeout_cs, int16_t param1, intptr_t param2, int16_t* tag) {
  for (;;) {
    int16_t cc = SIGNALTIMEOUT(timeout_cs, param1, param2, tag);
    if (cc == PLAT_CCE) return 0;
    if (cc == PLAT_CCG) return 1;
    // The remaining condition code means that no timer block was free. The number of tries has no
    // limit, so the caller is held here, a second at a time, until one comes free.
    DELAY(100);
  }
}

int16_t LB_SIGNALPROCESSTIMEOUT(int32_t timeout_cs, int16_t param1, intptr_t param2, int32_t* tag) {
  for (;;) {
    int16_t cc = SIGNALPROCESSTIMEOUT(timeout_cs, param1, param2, tag);
    if (cc == PLAT_CCE) return 0;
    if (cc == PLAT_CCG) return 1;
    // As in LB_SIGNALTIMEOUT, the retry goes on until a block is free. DELAY counts in hundredths
    // of a second, so this is one second.
    DELAY(100);
  }
}

// Reads the leading digits and ignores what follows them: "12,3" stores 12. Duplicates are not
// looked for, so naming a CPU twice takes two slots.
int16_t LB_BACKUPCPU(int16_t* cpus16, const char* text) {
  if (text == nullptr || !std::isdigit(static_cast<unsigned char>(text[0]))) return 0;
  int slot = -1;
  for (int i = 0; i < 16; ++i)
    if (cpus16[i] == -1) {
      slot = i;
      break;
    }
  // A full list gives 0 whatever the text says.
  if (slot < 0) return 0;
  // At most six digits are read, which keeps the value far below the int limit before the range
  // test.
  int v = 0, n = 0;
  while (std::isdigit(static_cast<unsigned char>(text[n])) && n < 6) v = v * 10 + (text[n++] - '0');
  if (v > 15) return 0;
  cpus16[slot] = static_cast<int16_t>(v);
  return -1;
}

int16_t LB_FILE_OPEN_CHECK_ABEND(const char* n, int16_t l, int16_t* f, int16_t a, int16_t e, int16_t w, int16_t d,
                                 int16_t o) {
  return open_with(1, true, n, l, f, a, e, w, d, o);
}
int16_t LB_FILE_OPEN_CHECK_STOP(const char* n, int16_t l, int16_t* f, int16_t a, int16_t e, int16_t w, int16_t d,
                                int16_t o) {
  return open_with(2, true, n, l, f, a, e, w, d, o);
}

int16_t LB_FILE_GETINFOLIST_ITEM(int16_t file, int16_t item, void* result, int16_t max, int16_t* result_len) {
  int16_t len = 0;
  int16_t e = FILE_GETINFOLIST_(file, &item, 1, static_cast<int16_t*>(result), max, &len);
  // The length starts at 0 and is stored on failure too, so the caller must go by the returned
  // error.
  if (result_len != nullptr) *result_len = len;
  return e;
}

int16_t LB_FILE_GETINFOLISTBYNAME_ITEM(const char* name, int16_t name_len, int16_t item, void* result, int16_t max,
                                       int16_t* result_len) {
  int16_t len = 0;
  int16_t e = FILE_GETINFOLISTBYNAME_(name, name_len, &item, 1, static_cast<char*>(result), max, &len);
  if (result_len != nullptr) *result_len = len;
  return e;
}

// Reads once and turns the outcome into the result the mode asks for. Only whether wait is null
// matters; the word it points to is not read.
int16_t LB_READFILE(int16_t mode, const int16_t* wait, int16_t file, char* buffer, int16_t count,
                    int16_t* count_read) {
  int32_t n = 0;
  int16_t err = FEOK;
  int16_t cc = READX(file, buffer, count, &n);
  if (cc == PLAT_CCE && wait != nullptr) {
    // AWAITIOX takes the file number by pointer, so it gets a copy and the original stays good for
    // the error query.
    int16_t f = file;
    cc = AWAITIOX(&f, nullptr, &n);
  }
  // The error is fetched only after a failure; otherwise it keeps FEOK, which the tests below rely
  // on.
  if (cc != PLAT_CCE) FILE_GETINFO_(file, &err);
  if (count_read != nullptr) *count_read = static_cast<int16_t>(n);
  if (mode == 0) {
    if (err == FEOK) return -1;
    if (err == FEEOF) return 0;
  } else if (mode == 1) {
    if (err == FEOK) return 0;
    if (err == FEEOF || err == FENOTFOUND) return err;
  } else {
    // In other modes an error is neither logged nor returned, and the caller has just the count to
    // go by.
    return 0;
  }
  LB_LOGMSG(3, "UNABLE TO READ", file, nullptr, 0, err, 1);
  return 0;
}

int16_t LB_KEYPOSITIONX(int16_t file, const char* key, int16_t specifier, const int16_t* length_word,
                        int16_t mode) {
  if (key == nullptr) return KEYPOSITIONX(file, "", specifier, 0, mode);
  // The key alone: its length is the key field's own.
  if (length_word == nullptr) return KEYPOSITIONX_KEY(file, key, specifier, mode);
  return KEYPOSITIONX(file, key, specifier, *length_word, mode);
}

// The caller's buffer must hold 35 bytes. The text is not terminated; its length is the result,
// and 0 means the name could not be converted.
int16_t LB_FNAMECOLLAPSEX(const uint8_t* internal24, char* text) {
  char b[48];
  int16_t len = 0;
  if (OLDFILENAME_TO_FILENAME_(internal24, b, sizeof b, &len) != FEOK) return 0;
  len = std::min<int16_t>(len, 35);
  std::memcpy(text, b, static_cast<size_t>(len));
  return len;
}

int16_t LB_FNAMEEXPANDX(const char* text, uint8_t* internal24, const uint8_t* defaults) {
  // Reading stops at 35 bytes, so a text that fills all of them needs no terminator.
  int16_t len = static_cast<int16_t>(strnlen(text, 35));
  if (defaults != nullptr) return FNAMEEXPAND(text, len, internal24, defaults);
  // The defaults: the VOLUME of =_DEFAULTS, expanded against $SYSTEM.SYSTEM.
  char vol[40];
  int16_t vl = 0;
  uint8_t d[24];
  uint8_t sys[16];
  std::memset(sys, ' ', sizeof sys);
  // Two blank-padded fields of eight bytes, volume and subvolume, the form FNAMEEXPAND takes as
  // defaults.
  std::memcpy(sys, "$SYSTEM SYSTEM  ", 16);
  if (DEFINEREADATTR("=_DEFAULTS", "VOLUME", vol, 35, &vl) == 0 && vl > 0) {
    // The VOLUME attribute names no file, so a dummy one is added to make it a full file name.
    // "$DATA.WORK" becomes "$DATA.WORK.A", and the first 16 bytes of its internal form are then
    // the wanted defaults.
    std::string v = std::string(vol, static_cast<size_t>(std::min<int16_t>(vl, 35))) + ".A";
    if (FNAMEEXPAND(v.data(), static_cast<int16_t>(v.size()), d, sys) > 0)
      return FNAMEEXPAND(text, len, internal24, d);
  }
  // Used when the DEFINE is absent, empty or cannot be expanded.
  return FNAMEEXPAND(text, len, internal24, sys);
}

// Sets the name into an otherwise blank internal file name, converts that to text and takes the
// process part alone, which drops the node. If either call fails, name6 stays unchanged.
void LB_PNAMETOLOCAL(char* name6) {
  uint8_t old[24];
  std::memset(old, ' ', sizeof old);
  std::memcpy(old, name6, 6);
  char t[48], piece[8];
  int16_t tl = 0, pl = 0;
  if (OLDFILENAME_TO_FILENAME_(old, t, sizeof t, &tl) != FEOK) return;
  if (FILENAME_DECOMPOSE_(t, tl, piece, 6, &pl, 0) != FEOK) return;
  std::memset(name6, ' ', 6);
  std::memcpy(name6, piece, static_cast<size_t>(std::min<int16_t>(pl, 6)));
}

// Goes through the 32-byte form because its first eight bytes hold the system name, which can be
// replaced there before converting back. system8 must be a full eight bytes, blank-padded. On
// failure name6 is unchanged.
void LB_PNAMETOREMOTE(char* name6, const char* system8) {
  uint8_t old[24], f32[32];
  std::memset(old, ' ', sizeof old);
  std::memcpy(old, name6, 6);
  if (FNAMETOFNAME32(old, f32) != 0) return;
  std::memcpy(f32, system8, 8);
  if (FNAME32TOFNAME(f32, old) != 0) return;
  std::memcpy(name6, old, 6);
}

int16_t LB_GET_ASSIGN(char* buffer, int16_t buffer_len, int16_t* length) {
  // Both buffer and *length are input here and output further down, so the logical name must be
  // looked up before the text overwrites it.
  int16_t n = SMU_ASSIGN_CHECKNAME_(buffer, *length);
  if (n <= 0) return 0;
  int16_t l = SMU_ASSIGN_GETTEXT_("TANDEMNAME", 10, n, buffer, buffer_len);
  *length = l;
  return l >= 0 ? -1 : 0;
}

int16_t LB_PROCESS_EXISTS(const char* name, int16_t name_len, int16_t* attr32, int16_t* attr31,
                          int16_t* has_backup) {
  int16_t primary[10], backup[10];
  // A null handle is all -1. The backup handle keeps that value when the pair has no backup, which
  // is what the has_backup test looks at.
  PROCESSHANDLE_NULLIT_(primary);
  PROCESSHANDLE_NULLIT_(backup);
  int16_t r = PROCESS_GETPAIRINFO_(nullptr, nullptr, 0, nullptr, primary, backup, name, name_len);
  // These four results count as running; any other gives 0 with the outputs untouched.
  if (r != 0 && r != 4 && r != 5 && r != 6) return 0;
  if (attr32 != nullptr || attr31 != nullptr) {
    const int16_t attrs[] = {32, 31};
    int16_t v[2] = {0, 0}, len = 0;
    // The values come back in the order of attrs, so attribute 32 is at byte 0 and 31 at byte 2.
    // If this query fails, the two outputs are left alone but the process still counts as
    // existing.
    if (PROCESS_GETINFOLIST_(-1, nullptr, nullptr, 0, primary, attrs, 2, v, 2, &len) == PI_OK) {
      if (attr32 != nullptr) *attr32 = be_get_i16(reinterpret_cast<const char*>(v), 0);
      if (attr31 != nullptr) *attr31 = be_get_i16(reinterpret_cast<const char*>(v), 2);
    }
  }
  if (has_backup != nullptr) *has_backup = backup[0] != -1 ? -1 : 0;
  return -1;
}

// Walks the call stack and asks the dynamic linker for the symbol at the wanted frame. Blanks are
// set first and remain wherever the routine gives up.
void LB_PROC_NAME(char* text31, int16_t levels) {
  std::memset(text31, ' ', 31);
  void* frames[64];
  int n = backtrace(frames, 64);
  // Levels 0 is the direct caller, frame 1; a negative value is treated as 0.
  int want = 1 + std::max<int16_t>(levels, 0);  // frame 0 is this routine
  if (want >= n) return;
  Dl_info di{};
  if (dladdr(frames[want], &di) == 0 || di.dli_sname == nullptr) return;
  int status = 0;
  char* d = abi::__cxa_demangle(di.dli_sname, nullptr, nullptr, &status);
  std::string s = status == 0 && d != nullptr ? d : di.dli_sname;
  // The demangler allocates its result, so it is freed once copied. Freeing null after a failed
  // demangle does nothing.
  std::free(d);
  // Drops the parameter list that demangling adds, so "LB_MYPIN()" becomes "LB_MYPIN".
  size_t paren = s.find('(');
  if (paren != std::string::npos) s = s.substr(0, paren);
  std::memcpy(text31, s.data(), std::min<size_t>(31, s.size()));
}

int16_t LB_TEST_PS_MYSELF(const char* pathmon, int16_t pathmon_len, const char* server_class, int16_t class_len) {
  char msg[16];
  std::memset(msg, ' ', 6);
  LB_NAMED_PROCESS(msg);
  msg[6] = msg[7] = 0;
  be_put_i32(msg, 8, LB_MYNODENUMBER());
  be_put_i16(msg, 12, LB_MYCPU());
  be_put_i16(msg, 14, LB_MYPIN());
  // No server-class facility exists on this platform: the send fails at once
  // (error 14, as TDS_SERVERCLASS_SEND gives), and waiting for a message that
  // can no longer come would never end, so the failure is logged and the
  // routine returns.
  (void)pathmon;
  (void)pathmon_len;
  (void)server_class;
  (void)class_len;
  int16_t err = FENOSUCHDEV, ps_err = 0;
  char text[64] = "UNABLE TO PATHSEND TO SELF :#####:$$$$$:#####";
  std::string t = text;
  // Replaces the first remaining run of five mask characters with the number, right-aligned. The
  // two '#' calls thus fill the left field and then the right: 14, 0 and 14 give ":   14:    0:
  // 14". A call with no run left would make replace throw.
  auto put = [&](char mask, int v) {
    size_t at = t.find(std::string(5, mask));
    char b[8];
    std::snprintf(b, sizeof b, "%5d", v);
    t.replace(at, 5, b);
  };
  put('#', err);
  put('$', ps_err);
  put('#', err);
  LB_LOGMSG(0x2001, t.c_str(), -1, nullptr, 0, LB_OMIT, 0);
  return err;
}
