// The status page request (247) and the test request (382).
#include <cctype>
#include <cstring>

#include "collect/req_file.h"
#include "platform/base/bigendian.h"
#include "platform/base/clock.h"
#include "platform/base/errors.h"
#include "platform/io/fileio.h"
#include "platform/names/names.h"
#include "platform/proc/proc.h"
#include "runtime/lb_vadaru.h"
#include "runtime/tds.h"
#include "util/ut_field.h"
#include "util/ut_filename.h"
#include "util/ut_procinfo.h"
#include "wire/layouts/wire_layouts.h"
#include "wire/wire_errmsg.h"
#include "wire/wire_header.h"

// Shows a status page that another process supplies, and answers a test request with a fatal
// error. A new page request resolves the process text to a handle and a file name, which the
// context keeps; a re-send starts from that context. The handler then works out the process's CPU
// use, sends one page request over a shared open and copies the answer into the reply as printable
// text. The page and positions that come back are stored for the next re-send.
static_assert(sizeof(VADARU_CONTEXT) == 144);

namespace {

constexpr int32_t kPageWait = 1000;  // centiseconds: the open and the page each

void fs_error(char* reply, int16_t e) { ERRMSG_CREATE(reply, Const_kavo_ei_nonfatal, ERRMSG_FS, e); }

// The page a function-key code asks for; the current page for "15", "16"
// and any code that is not one of the others.
int16_t page_of_key(const char* key, int16_t current) {
  // WIRE_NUM_IN answers 0 for text that is no number, so a blank key keeps the current page.
  int32_t k = 0;
  if (!WIRE_NUM_IN(key, 2, &k)) return current;
  if (k == 1) return 1;
  if (k == 2) return 2;
  // Keys 3 and 4 are crossed: 3 asks for page 4 and 4 for page 3.
  if (k == 3) return 4;
  if (k == 4) return 3;
  // Keys 5 to 12 give pages 40 to 47, so "07" gives 42; keys 17 to 30 below give 6 to 19, so "20"
  // gives 9.
  if (k >= 5 && k <= 12) return static_cast<int16_t>(40 + k - 5);
  if (k == 13 || k == 14) return 20;
  if (k >= 17 && k <= 30) return static_cast<int16_t>(6 + k - 17);
  return current;
}

// Actions "1" to "4" become 2 to 5; anything else, a blank included, becomes 1, the value a
// re-send also uses.
int16_t scroll_of(char action) {
  switch (action) {
    case '1': return 2;
    case '2': return 3;
    case '3': return 4;
    case '4': return 5;
    default: return 1;
  }
}

int16_t position_at(const char* request, int32_t request_length, int32_t offset) {
  // A request that ends before the fifth digit counts as position 0, as does text that is no
  // number.
  if (offset + 5 > request_length) return 0;
  int32_t v = 0;
  return WIRE_NUM_IN(request + offset, 5, &v) ? static_cast<int16_t>(v) : int16_t{0};
}

// The item comes back as one 64-bit big-endian value across four words; a failed query counts as
// 0.
int64_t process_time_of(const int16_t* handle) {
  int16_t values[4] = {};
  if (UT_PROCESS_GETINFOLIST_ITEM(nullptr, nullptr, nullptr, 0, handle, nullptr, 0, 30, values, 4) != 0) return 0;
  return be_get_i64(values, 0);
}

// Resolves the process text of a new context: 0, else the file-system error.
int16_t resolve(VADARU_CONTEXT* c, const char* request, int32_t request_length) {
  char text[47];
  // A request shorter than the field is padded with blanks, which the trimming below removes
  // again.
  for (int32_t i = 0; i < 47; ++i) text[i] = 200 + i < request_length ? request[200 + i] : ' ';
  int16_t length = 47;
  while (length > 0 && (text[length - 1] == ' ' || text[length - 1] == 0)) --length;
  if (length == 0) return FEBADNAME;
  int16_t backup[10];
  if (int16_t e = UT_CPUPINNAME_TO_PROCESSHANDLE(text, length, c->handle, backup)) return e;
  char name[48];
  int16_t name_length = 0;
  if (int16_t e = PROCESSHANDLE_TO_FILENAME_(c->handle, name, 47, &name_length)) return e;
  // The qualifier is the piece after the process name (level 1).
  if (int16_t e = FILENAME_EDIT_(name, 47, &name_length, "#VADARU", 7, 1)) return e;
  c->name_length = name_length;
  std::memcpy(c->name, name, static_cast<size_t>(name_length));
  // Upper case is applied only now, so the lookup above saw the text as it was sent.
  for (int16_t i = 0; i < length; ++i) text[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[i])));
  c->text_length = length;
  std::memcpy(c->text, text, static_cast<size_t>(length));
  return 0;
}

// Characters below 32 or above 126 as "~".
void filtered(char* out, const char* in, int32_t n) {
  for (int32_t i = 0; i < n; ++i) {
    unsigned char ch = static_cast<unsigned char>(in[i]);
    out[i] = ch < 32 || ch > 126 ? '~' : static_cast<char>(ch);
  }
}

}  // namespace

int16_t KAVO_VADARU_CMD(CONTEXT_CONTROL* control, const char* request, int32_t request_length, char* reply,
                        int16_t* reply_length) {
  void* data = nullptr;
  int16_t fresh = 0;
  // Only -1 lets the request go on with a context in data; fresh is then -1 if that context is
  // new.
  if (INIT_HEADER_RESPONSE_STD(control, &data, static_cast<int16_t>(sizeof(VADARU_CONTEXT)), nullptr, &fresh, reply,
                               reply_length, request, request_length, static_cast<int16_t>(L247::LENGTH),
                               static_cast<int16_t>(L247::RESEND), reply + L247::LENGTH - 1) != -1)
    return 1;
  auto* c = static_cast<VADARU_CONTEXT*>(data);
  int16_t page = 0, scroll = 1;
  if (fresh == -1) {
    // Zeroing also clears the last CPU and clock readings, so the first figure is the process's
    // whole CPU time against the full clock value.
    std::memset(c, 0, sizeof *c);
    char key[2] = {' ', ' '};
    if (request_length >= 249) std::memcpy(key, request + 247, 2);
    page = page_of_key(key, 0);
    scroll = scroll_of(request_length > 249 ? request[249] : ' ');
    // Positions are taken from the request only for a new context; a re-send uses those the last
    // answer left.
    c->position_1 = position_at(request, request_length, L247::POSITION_1.offset);
    c->position_2 = position_at(request, request_length, L247::POSITION_2.offset);
    if (int16_t e = resolve(c, request, request_length)) {
      fs_error(reply, e);
      return 3;
    }
  } else {
    // A re-send asks again for the page the context shows.
    page = c->page;
  }
  // The process's CPU use since the previous request (per mille of the
  // real time between the two).
  int64_t process_time = process_time_of(c->handle);
  int64_t now = PLAT_REAL_US();
  int64_t elapsed = now - c->clock_time;
  // 250,000 of CPU time in 2,000,000 of real time gives 125 per mille. The elapsed test avoids a
  // division by zero and a clock that went back.
  int64_t use = elapsed > 0 ? (process_time - c->process_time) * 1000 / elapsed : 0;
  // The difference is negative when the process time reads lower than before, as when the query
  // fails and gives 0.
  if (use < 0) use = 0;
  c->process_time = process_time;
  c->clock_time = now;

  const REQ_FILE_HOOKS& h = REQ_FILE_GET_HOOKS();
  if (h.shared_open == nullptr || h.shared_release == nullptr || h.shared_close == nullptr) {
    fs_error(reply, FENOTOPEN);
    return 3;
  }
  int16_t file = -1;
  // No error is written here, since shared_open was itself given the reply.
  if (h.shared_open(control, reply, c->name, c->name_length, &file, kPageWait) != -1) return 3;
  char page_buffer[VADARU_REPLY_LEN] = {};
  // The request is big-endian words at fixed offsets, and the answer arrives in the same buffer,
  // so what is read after the wait is the process's data.
  be_put_i16(page_buffer, 0, 9);
  be_put_i16(page_buffer, 2, page);
  be_put_i16(page_buffer, 4, c->position_1);
  be_put_i16(page_buffer, 6, scroll);
  be_put_i16(page_buffer, 28, c->position_2);
  int16_t e = FEOK;
  int32_t count = 0;
  TDS_TASK_GET_FCB(file);
  WRITEREADX(file, page_buffer, VADARU_REQUEST_LEN, VADARU_REPLY_LEN);
  // Picks up an error from starting the write-read, in which case there is nothing to wait for.
  FILE_GETINFO_(file, &e);
  if (e == FEOK) {
    // The wait takes the file number by address; the copy keeps file intact for the release or
    // close.
    int16_t f = file;
    if (TDS_AWAITIOX(&f, nullptr, &count, nullptr, kPageWait) != 0) {
      TDS_FILE_GETINFO(file, &e);
      // A wait that failed with no error on the file is reported as a timeout.
      if (e == FEOK) e = FETIMEDOUT;
    }
    // The fields below sit at fixed offsets, so a short answer is refused as a whole.
    if (e == FEOK && count < VADARU_REPLY_LEN) e = FEBADCOUNT;
  }
  if (e != FEOK) {
    // After a failed exchange the open is closed, not released as it is after a good one.
    h.shared_close(control, &file);
    fs_error(reply, e);
    return 3;
  }
  h.shared_release(control, &file);

  filtered(reply + L247::TITLE.offset, page_buffer + 68, L247::TITLE.width);
  for (int i = 0; i < 4; ++i) reply[L247::FLAG.at(i)] = be_get_i16(page_buffer, 10 + 2 * i) != 0 ? 'T' : 'F';
  UT_FORMAT_OUTPUT_DECIMAL(use, reply + L247::CPU_USE.offset, static_cast<int16_t>(L247::CPU_USE.width), 1);
  for (int i = 0; i < L247::LINE.count; ++i)
    filtered(reply + L247::LINE.at(i), page_buffer + 58 + 76 * (i + 1), L247::LINE.width);
  // The process may answer with another page or position than was asked; its answer is what the
  // context keeps.
  c->page = be_get_i16(page_buffer, 2);
  c->position_1 = be_get_i16(page_buffer, 4);
  c->position_2 = be_get_i16(page_buffer, 28);
  WIRE_NUM_OUT(reply + L247::POSITION_1.offset, L247::POSITION_1.width, c->position_1);
  WIRE_NUM_OUT(reply + L247::POSITION_2.offset, L247::POSITION_2.width, c->position_2);
  return 1;
}

void KAVO_TEST_FATAL_ERROR_CMD(void*, const char* request, int32_t request_length, char* reply,
                               int16_t* reply_length) {
  // The header is set up as for a normal reply, then the error is entered with the fatal class
  // where the page request uses the nonfatal one.
  INIT_HEADER_RESPONSE_STD(reply, reply_length, request, request_length, static_cast<int16_t>(L382::LENGTH),
                           static_cast<int16_t>(L382::RESEND), reply + L382::LENGTH - 1);
  ERRMSG_CREATE(reply, Const_kavo_ei_fatal, ERRMSG_TEST_FATAL);
}
