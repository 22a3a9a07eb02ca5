// File view (306) and file alter (307): one Guardian file that the client
// names, read block by block or changed step by step, always with the
// logged-on user's Linux identity (platform/files/requester.h).
#include "collect/req_file.h"

#include <cstring>

#include "platform/base/bigendian.h"
#include "platform/base/errors.h"
#include "platform/files/fileinfo.h"
#include "platform/files/kskind.h"
#include "platform/files/requester.h"
#include "platform/io/fileio.h"
#include "platform/names/names.h"
#include "platform/proc/actions.h"
#include "runtime/lb_number.h"
#include "runtime/lb_proc.h"
#include "util/ut_field.h"
#include "util/ut_fileinfo.h"
#include "util/ut_filename.h"
#include "util/ut_logon.h"
#include "util/ut_parse.h"
#include "wire/layouts/wire_layouts.h"
#include "wire/wire_errmsg.h"
#include "wire/wire_header.h"

namespace {

REQ_FILE_HOOKS g_hooks;

}  // namespace

void REQ_FILE_SET_HOOKS(const REQ_FILE_HOOKS& hooks) { g_hooks = hooks; }
const REQ_FILE_HOOKS& REQ_FILE_GET_HOOKS() { return g_hooks; }

namespace {

constexpr int16_t kEditFileCode = 101;
constexpr int16_t kEditReadError = 9;      // "EDIT-file error"
constexpr int16_t kBadNumber = 61;         // "Bad maximum number of extents specified"
constexpr int16_t kBadSecurity = 62;       // "Bad security string specified"
constexpr int16_t kBadUser = 21;           // "A bad User ID was specified"
constexpr int16_t kItemAudited = 67;

void fs_error(char* reply, int16_t e) { ERRMSG_CREATE(reply, Const_kavo_ei_nonfatal, ERRMSG_FS, e); }

// The request's bytes at [offset, offset + n) (blanks past its end).
void field(const char* request, int32_t request_length, int32_t offset, int32_t n, char* out) {
  for (int32_t i = 0; i < n; ++i) out[i] = offset + i < request_length ? request[offset + i] : ' ';
}

// The logged-on user's requester: 0, else the error is in the reply.
int16_t requester_of(const LOGON_BLOCK* logon, char* reply, PROCESS_REQUESTER* who) {
  uint16_t user_id = 0;
  if (logon == nullptr || UT_BLACK_BOX_USER_ID(*logon, &user_id) != -1) {
    ERRMSG_CREATE(reply, Const_kavo_ei_nonfatal, ERRMSG_NOT_LOGGED_ON);
    return -1;
  }
  if (int16_t e = PROCESS_REQUESTER_OF_USER(user_id, who)) {
    fs_error(reply, e);
    return e;
  }
  return 0;
}

// The file name at 200: 0, else the error is in the reply.
int16_t name_of(const char* request, int32_t request_length, char* reply, UT_FILE_NAME* name) {
  char text[47];
  field(request, request_length, 200, 47, text);
  if (int16_t e = UT_INPUT_FILE_NAME(text, 47, *name)) {
    fs_error(reply, e);
    return e;
  }
  return 0;
}

}  // namespace

bool LOOKS_LIKE_TEXT(const char* bytes, int32_t n) {
  const auto* b = reinterpret_cast<const unsigned char*>(bytes);
  for (int32_t i = 0; i < n; ++i) {
    unsigned char c = b[i];
    if (c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') continue;
    if (c < 32 || c == 127) return false;
    if (c < 128) continue;
    // A UTF-8 sequence; one cut by the end of the block counts as whole.
    int more = (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : -1;
    if (more < 0 || (c & 0xFE) == 0xC0) return false;
    for (int k = 1; k <= more; ++k) {
      if (i + k >= n) return true;
      if ((b[i + k] & 0xC0) != 0x80) return false;
    }
    i += more;
  }
  return true;
}

// ---- 306 -------------------------------------------------------------------------

void KAVO_FILE_VIEW_CLEANUP(void* context_data) {
  auto* c = static_cast<FILE_VIEW_CONTEXT*>(context_data);
  if (c == nullptr || c->file_number <= 0) return;
  FILE_CLOSE_(c->file_number);  // closes an EDIT file's open as well
  c->file_number = -1;
}

int16_t KAVO_FILE_VIEW_CMD(CONTEXT_CONTROL* control, const LOGON_BLOCK* logon, const char* request,
                           int32_t request_length, char* reply, int16_t* reply_length, int16_t* maximum) {
  if (maximum != nullptr) *maximum = static_cast<int16_t>(L306::MAXIMUM);
  void* data = nullptr;
  int16_t fresh = 0;
  if (INIT_HEADER_RESPONSE_STD(control, &data, static_cast<int16_t>(sizeof(FILE_VIEW_CONTEXT)), KAVO_FILE_VIEW_CLEANUP,
                               &fresh, reply, reply_length, request, request_length,
                               static_cast<int16_t>(L306::LENGTH), static_cast<int16_t>(L306::RESEND),
                               reply + L306::DATA) != -1)
    return 1;
  auto* c = static_cast<FILE_VIEW_CONTEXT*>(data);
  bool have_first = false;
  int32_t first = 0;
  int16_t first_error = FEOK;
  if (fresh == -1) {
    c->file_number = -1;
    PROCESS_REQUESTER who;
    if (requester_of(logon, reply, &who) != 0) return 3;
    UT_FILE_NAME name{};
    if (name_of(request, request_length, reply, &name) != 0) return 3;
    c->name_length = name.length;
    std::memcpy(c->name, name.name, static_cast<size_t>(name.length));
    char code[2] = {};
    if (int16_t e = LB_FILE_GETINFOLISTBYNAME_ITEM(name.name, name.length, 42, code, sizeof code)) {
      fs_error(reply, e);
      return 3;
    }
    int16_t file_code = be_get_i16(code, 0);
    c->edit_flag = file_code == kEditFileCode ? -1 : 0;
    c->read_size = file_code == 100 || file_code == 700 ? 132 : static_cast<int16_t>(L306::READ_MAX);
    int16_t e = 0;
    {
      FS_ACTING_FOR as(&who);
      e = FILE_OPEN_(name.name, name.length, &c->file_number, PLAT_ACCESS_READ);
    }
    if (e != FEOK) {
      c->file_number = -1;
      fs_error(reply, e);
      return 3;
    }
    // A text file of the host (code 0, as Linux files are) is read line
    // by line as an EDIT file is; anything else block by block. The first
    // block tells, and is the first reply of a file that is no text.
    if (c->edit_flag == 0 && file_code == 0) {
      READX(c->file_number, reply + L306::DATA, c->read_size, &first);
      FILE_GETINFO_(c->file_number, &first_error);
      have_first = true;
      if (first_error == FEOK && LOOKS_LIKE_TEXT(reply + L306::DATA, first) &&
          EDITREADINIT(c->file_number, static_cast<int16_t>(L306::READ_MAX)) == 0) {
        c->edit_flag = -1;
        have_first = false;
      }
    } else if (c->edit_flag == -1) {
      int16_t r = EDITREADINIT(c->file_number, static_cast<int16_t>(L306::READ_MAX));
      if (r < 0) {
        ERRMSG_CREATE(reply, Const_kavo_ei_nonfatal, kEditReadError, -r);
        return 3;
      }
    }
  }
  char* out = reply + L306::DATA;
  int32_t n = 0;
  int32_t line_number = 0;
  int16_t e = FEOK;
  if (have_first) {
    n = first;
    e = first_error;
  } else if (c->edit_flag == -1) {
    int16_t r = EDITREAD(c->file_number, out, static_cast<int16_t>(L306::READ_MAX), &line_number);
    if (r == -1)
      e = FEEOF;
    else if (r < 0)
      e = static_cast<int16_t>(-r);
    else
      n = r;
  } else {
    READX(c->file_number, out, c->read_size, &n);
    FILE_GETINFO_(c->file_number, &e);
  }
  // The end of the file: the bare block ends the view.
  if (e == FEEOF) return 3;
  if (e != FEOK) {
    fs_error(reply, e);
    return 3;
  }
  reply[L306::EDIT_FLAG.offset] = c->edit_flag == -1 ? 'T' : 'F';
  UT_FORMAT_OUTPUT_DECIMAL(c->edit_flag == -1 ? line_number : 0, reply + L306::LINE_NUMBER.offset,
                           static_cast<int16_t>(L306::LINE_NUMBER.width), 3);
  WIRE_NUM_OUT(reply + L306::COUNT.offset, L306::COUNT.width, n);
  UT_FILTER_NULL(out, static_cast<int16_t>(n));
  int16_t length = static_cast<int16_t>(L306::DATA + n);
  if (length & 1) out[n] = ' ';
  INIT_HEADER_MSG_LENGTH(reply, &length);
  *reply_length = length;
  return 5;
}

// ---- 307 -------------------------------------------------------------------------

namespace {

struct ALTER {
  CONTEXT_CONTROL* control;
  const char* request;
  int32_t request_length;
  char* reply;
  UT_FILE_NAME name;
  int16_t file = -1;
  char at(int32_t offset) const { return offset < request_length ? request[offset] : ' '; }
  bool asks(int32_t offset) const { return at(offset) == 'T'; }
  int16_t on(int32_t offset) const { return at(offset) == 'T' ? 1 : 0; }
};

// The 5-digit number at offset: true with the value; else the error is in
// the reply.
bool number_at(const ALTER& a, int32_t offset, int16_t* value) {
  char text[6] = {};
  field(a.request, a.request_length, offset, 5, text);
  int16_t status = 1;
  int32_t v = 0;
  LB_NUMINX(text, nullptr, nullptr, &v, 10, status, -5);
  if (status != 0 || v < 0 || v > 32767) {
    ERRMSG_CREATE(a.reply, Const_kavo_ei_nonfatal, kBadNumber);
    return false;
  }
  *value = static_cast<int16_t>(v);
  return true;
}

// One item of the file by name.
bool alter_item(ALTER& a, int16_t item, int16_t value, int16_t part_only = 0) {
  char v[2];
  be_put_i16(v, 0, value);
  if (int16_t e = UT_FILE_ALTERLIST_ITEM(a.name.name, a.name.length, item, v, 2, part_only)) {
    fs_error(a.reply, e);
    return false;
  }
  return true;
}

// A SETMODE or CONTROL of the open file: its last error decides.
bool done(ALTER& a) {
  int16_t e = FEOK;
  FILE_GETINFO_(a.file, &e);
  if (e != FEOK) {
    fs_error(a.reply, e);
    return false;
  }
  return true;
}

bool setmode(ALTER& a, int16_t function, int16_t p1, int16_t p2 = 0) {
  SETMODE(a.file, function, p1, p2);
  return done(a);
}

// SETMODE 1 with the bits of mask from value, the other bits of the
// current value (security, PROGID 0x8000, clear-on-purge 0x4000) kept.
bool security_bits(ALTER& a, uint16_t mask, uint16_t value) {
  const int16_t items[3] = {59, 60, 61};
  char got[6] = {};
  int16_t got_length = 0;
  if (int16_t e = FILE_GETINFOLISTBYNAME_(a.name.name, a.name.length, items, 3, got, sizeof got, &got_length)) {
    fs_error(a.reply, e);
    return false;
  }
  uint16_t now = static_cast<uint16_t>(be_get_i16(got, 0) & 0x0FFF);
  if (be_get_i16(got, 2) != 0) now |= 0x8000;
  if (be_get_i16(got, 4) != 0) now |= 0x4000;
  uint16_t next = static_cast<uint16_t>((now & ~mask) | (value & mask));
  return setmode(a, 1, static_cast<int16_t>(next));
}

// The rename target: the new name with the current name's volume and
// subvolume as defaults, on the same node and volume.
bool rename_file(ALTER& a) {
  char text[47];
  field(a.request, a.request_length, 374, 47, text);
  int16_t length = 47;
  while (length > 0 && text[length - 1] == ' ') --length;
  int16_t count = 0;
  if (int16_t e = FILENAME_SCAN_(text, length, &count)) {
    fs_error(a.reply, e);
    return false;
  }
  if (count != length) {
    fs_error(a.reply, FEBADNAME);
    return false;
  }
  char defaults[48];
  int16_t dl = 0;
  if (int16_t e = FILENAME_DECOMPOSE_(a.name.name, a.name.length, defaults, sizeof defaults - 1, &dl, 1,
                                      FILENAME_DECOMPOSE_PREFIX)) {
    fs_error(a.reply, e);
    return false;
  }
  char resolved[48];
  int16_t rl = 0;
  if (int16_t e = FILENAME_RESOLVE_(text, length, resolved, sizeof resolved - 1, &rl, 0, defaults, dl)) {
    fs_error(a.reply, e);
    return false;
  }
  // Another volume (or node) is not a rename.
  char from_volume[48], to_volume[48];
  int16_t fl = 0, tl = 0;
  FILENAME_DECOMPOSE_(a.name.name, a.name.length, from_volume, sizeof from_volume - 1, &fl, 0,
                      FILENAME_DECOMPOSE_PREFIX);
  FILENAME_DECOMPOSE_(resolved, rl, to_volume, sizeof to_volume - 1, &tl, 0, FILENAME_DECOMPOSE_PREFIX);
  if (fl != tl || std::memcmp(from_volume, to_volume, static_cast<size_t>(fl)) != 0) {
    fs_error(a.reply, FEBADNAME);
    return false;
  }
  if (int16_t e = FILE_RENAME_(a.file, resolved, rl)) {
    fs_error(a.reply, e);
    return false;
  }
  return true;
}

// Steps 10 to 22 on the open file; false after an error reply.
bool alter_open_file(ALTER& a) {
  int16_t v = 0;
  if (a.asks(346) && !security_bits(a, 0x8000, a.on(347) ? 0x8000 : 0)) return false;
  if (a.asks(348) && !security_bits(a, 0x4000, a.on(349) ? 0x4000 : 0)) return false;
  if (a.asks(350)) {
    char text[4];
    field(a.request, a.request_length, 351, 4, text);
    uint16_t security = 0;
    if (UT_INPUT_SECURITY_STRING(text, security) != -1) {
      ERRMSG_CREATE(a.reply, Const_kavo_ei_nonfatal, kBadSecurity);
      return false;
    }
    if (!security_bits(a, 0x0FFF, security)) return false;
  }
  if (a.asks(249)) {
    char text[80];
    field(a.request, a.request_length, 250, 80, text);
    int16_t length = 80;
    while (length > 0 && text[length - 1] == ' ') --length;
    uint16_t user = 0;
    if (UT_INPUT_USER_ID(text, length, user) != -1) {
      ERRMSG_CREATE(a.reply, Const_kavo_ei_nonfatal, kBadUser);
      return false;
    }
    if (!setmode(a, 2, static_cast<int16_t>(user))) return false;
  }
  if (a.asks(330) && !setmode(a, 3, a.on(331), 1)) return false;
  if (a.asks(332) && !setmode(a, 57, a.on(333), 1)) return false;
  if (a.asks(334) && !setmode(a, 90, a.on(335) ? 0 : 1, 1)) return false;
  if (a.asks(336)) {
    if (!number_at(a, 337, &v) || !setmode(a, 92, v)) return false;
  }
  if (a.asks(342) && !setmode(a, 94, a.on(343), 1)) return false;
  if (a.asks(344) && !setmode(a, 97, a.on(345))) return false;
  if (a.asks(372)) {
    CONTROL(a.file, 20);
    if (!done(a)) return false;
  }
  if (a.asks(366)) {
    if (!number_at(a, 367, &v)) return false;
    CONTROL(a.file, 21, v);
    if (!done(a)) return false;
  }
  if (a.asks(373) && !rename_file(a)) return false;
  return true;
}

}  // namespace

int16_t KAVO_FILE_ALTER_CMD(CONTEXT_CONTROL* control, const LOGON_BLOCK* logon, const char* request,
                            int32_t request_length, char* reply, int16_t* reply_length, int16_t* maximum) {
  if (maximum != nullptr) *maximum = static_cast<int16_t>(L307::LENGTH);
  void* data = nullptr;
  int16_t fresh = 0;
  if (INIT_HEADER_RESPONSE_STD(control, &data, 2, nullptr, &fresh, reply, reply_length, request, request_length,
                               static_cast<int16_t>(L307::LENGTH), static_cast<int16_t>(L307::RESEND),
                               reply + L307::LENGTH - 1) != -1)
    return 1;
  PROCESS_REQUESTER who;
  if (requester_of(logon, reply, &who) != 0) return 3;
  ALTER a{control, request, request_length, reply, {}};
  if (name_of(request, request_length, reply, &a.name) != 0) return 3;
  // Every step acts with the user's identity.
  FS_ACTING_FOR as(&who);
  if (a.asks(248)) {
    if (int16_t e = FILE_PURGE_(a.name.name, a.name.length)) fs_error(reply, e);
    return 3;
  }
  int16_t v = 0;
  if (a.asks(355) && (!number_at(a, 356, &v) || !alter_item(a, 42, v))) return 3;
  // The audited flag is item 67 of this system's item table (66 is audit
  // compression, which step 18 sets through SETMODE 94).
  if (a.asks(361) && !alter_item(a, kItemAudited, a.on(362))) return 3;
  if (a.asks(363) && !alter_item(a, 70, a.on(364))) return 3;
  if (a.asks(365) && !alter_item(a, 78, 1, a.asks(247) ? 1 : 0)) return 3;
  bool opens = false;
  for (int32_t offset : {346, 348, 350, 249, 330, 332, 334, 336, 342, 344, 372, 366, 373})
    opens = opens || a.asks(offset);
  if (!opens) return 3;
  // The context closes the open when it is released.
  if (g_hooks.context_open == nullptr) {
    fs_error(reply, FENOTOPEN);
    return 3;
  }
  if (g_hooks.context_open(control, reply, a.name.name, a.name.length, &a.file,
                           static_cast<int16_t>(a.asks(247) ? 0x8000 : 0)) != 0)
    return 3;
  alter_open_file(a);
  return 3;
}
