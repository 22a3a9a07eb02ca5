// The spooler's job display (230) and job copy (239) for the logged-on
// user: the job is read through its collector, one record a message; the
// spooler decides whether the user may read it.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "collect/req_fields.h"
#include "collect/req_spool.h"
#include "collect/req_spool_common.h"
#include "platform/base/bigendian.h"
#include "platform/base/errors.h"
#include "platform/io/fileio.h"
#include "platform/spool/spooler.h"
#include "util/ut_parse.h"
#include "util/ut_service.h"
#include "wire/layouts/wire_layouts.h"
#include "wire/wire_errmsg.h"

using namespace spool_req;

namespace {

// Reads a spooled job record by record and either shows it to the client or writes it into a new
// job. Both handlers open the supervisor as the logged-on user, check the job, set the page limits
// and then open the collector holding it. The display returns one record per message: the print
// control block and the limits live in the request context, so a later message goes straight to
// the next read. The copy runs its whole loop within one request. Both read through read_line,
// which applies the page limits, so they stop at the same record.
constexpr int32_t kOpenLimitCs = 1000;
// Longest record read. Line buffers have one byte more, and display text is cut to this size
// before it goes into the block.
constexpr int16_t kLineMax = 900;

// The page limits of a request: -1 with the flags and pages set, or the
// error code (67 start, 68 end) written into the block.
bool page_limits(char* block, const char* request, int32_t request_length, int32_t start_at, int32_t end_at,
                 int32_t pages, SPOOL_CONTEXT* cx) {
  // Either limit may be left blank, and its flag then stays 0. The page count must already be
  // known, since it is handed to the parser.
  cx->start_flag = cx->end_flag = 0;
  std::string start = field(request, request_length, start_at, 11), end = field(request, request_length, end_at, 11);
  if (!start.empty()) {
    // The page parser returns -1 for success; anything else is an error in the text.
    if (UT_PARSE_PAGE_NBR(start.data(), static_cast<int16_t>(start.size()), pages, &cx->start_page) != -1) {
      ERRMSG_CREATE(block, '2', 67);
      return false;
    }
    cx->start_flag = -1;
  }
  if (!end.empty()) {
    if (UT_PARSE_PAGE_NBR(end.data(), static_cast<int16_t>(end.size()), pages, &cx->end_page) != -1) {
      ERRMSG_CREATE(block, '2', 68);
      return false;
    }
    cx->end_flag = -1;
  }
  return true;
}

// Opens the job for reading: the request buffer, the collector that holds
// the job, opened through the request context, and the print control
// block. 0, a spooler error, or -1 when the open wrote its error.
int16_t open_job(CONTEXT_CONTROL* control, char* block, int16_t supervisor, int32_t job, char* control_block,
                 char* location, char* form, char* report, int16_t* page_size) {
  char rq[PLAT_SPOOL_REQUEST_LENGTH];
  // Three calls build on each other: the supervisor fills the request buffer, PRINTREADCOMMAND
  // takes the collector's name and the job's attributes from it, and PRINTSTART2 ties buffer and
  // open collector to the control block.
  int16_t e = SPOOLEREQUEST2(supervisor, job, rq);
  if (e != 0) return e;
  char collector[48];
  int16_t cl = 0;
  e = PRINTREADCOMMAND(rq, collector, sizeof collector, &cl, location, form, report, page_size);
  if (e != 0) return e;
  int16_t file = -1;
  const REQ_SPOOL_HOOKS& h = REQ_SPOOL_GET_HOOKS();
  // The collector is a second process, so it needs the user's identity for its open just as the
  // supervisor did.
  PROCESS_OPENS_AS as_user(AS_USER::opens_as());
  // -1 tells the caller that the block already holds an error; writing a spooler error on top
  // would replace it.
  if (!h.open || h.open(control, block, collector, cl, &file, kOpenLimitCs) != 0) return -1;
  return PRINTSTART2(control_block, rq, file);
}

// One record of the open job: its status, with the page limits applied.
int16_t read_line(SPOOL_CONTEXT* cx, char* line, int16_t* length, int32_t* page) {
  // A start of 0 means that no start page is asked for.
  int32_t start = cx->start_flag == -1 ? cx->start_page : 0;
  cx->start_flag = 0;  // the start page is passed on the first read only
  int16_t status = UT_PRINTREAD(cx->print_control, line, kLineMax, length, start, page);
  // The limit can only be tested after the read, because the read delivers the page. With end page
  // 3, the first record of page 4 is dropped and reported as the end. A status outside this list
  // passes unchanged, so a read error past the limit still shows.
  if (cx->end_flag == -1 && *page > cx->end_page && (status == 0 || (status >= 5123 && status <= 5125)))
    status = PLAT_SPOOL_END;
  return status;
}

// Each value replaces the first marker still left, so a goes in before b; 8 is the marker's
// length. Operation 1 with parameter 0 reads "Operation 1  Param 0".
std::string with_ints(std::string text, int32_t a, int32_t b) {
  for (int32_t v : {a, b}) {
    size_t at = text.find("<?INT16>");
    if (at != std::string::npos) text.replace(at, 8, std::to_string(v));
  }
  return text;
}

// Pads to five places but does not cut: 12 gets three blanks in front, while -12345 takes six
// characters.
std::string right5(int32_t v) {
  char b[16];
  std::snprintf(b, sizeof b, "%5d", v);
  return b;
}

}  // namespace

bool KAVO_SPOOL_UT_STATUS_JOB(CONTEXT_CONTROL* control, char* block, const char* supervisor, int16_t length,
                              int16_t file, int32_t job, int16_t* state, int32_t* pages) {
  const REQ_SPOOL_HOOKS& h = REQ_SPOOL_GET_HOOKS();
  int32_t position = -1;
  char item[48];
  int16_t il = 0, subtype = 0, end = 0;
  // The scan is used here to learn the supervisor's subtype, which decides the layout of its job
  // record.
  if (!h.item_name || !h.item_name(1, supervisor, length, &position, item, 47, &il, &subtype, &end)) return false;
  char b[PLAT_SPOOL_STATUS_LENGTH] = {};
  be_put_i16(b, 0, static_cast<int16_t>(job));
  bool plus = subtype == 2;
  if (SPOOLERSTATUS2(file, plus ? PLAT_SPOOL_ST_JOB_PLUS : PLAT_SPOOL_ST_JOB, 0, b) != 0) return false;
  // Both layouts end up in the larger form, so the state at 2 and the page count at 60 are read
  // the same way for either type of supervisor.
  uint8_t rec[160];
  if (plus) std::memcpy(rec, b, sizeof rec);
  else UT_SPOOL_JOB_TO_JOBP(reinterpret_cast<const uint8_t*>(b), rec);
  // Callers pass null for a value they do not need, as the display does for the state.
  if (state) *state = be_get_i16(rec, 2);
  if (pages) *pages = be_get_i32(rec, 60);
  (void)control;
  (void)block;
  return true;
}

int16_t KAVO_SPOOL_DISP_JOB_CMD(CONTEXT_CONTROL* control, const LOGON_BLOCK* logon, const char* request,
                                int32_t request_length, char* block, int16_t* block_length) {
  void* data = nullptr;
  int16_t new_context = 0;
  if (!INIT_HEADER_RESPONSE_STD(control, &data, sizeof(SPOOL_CONTEXT), nullptr, &new_context, block, block_length,
                                request, request_length, REQ_SPOOL_DISP_LARGEST, L230::RESEND))
    return 1;
  auto* cx = static_cast<SPOOL_CONTEXT*>(data);
  AS_USER as(REQ_SPOOL_LOGON_USER(logon));
  // The closing block (and an error's): 301 bytes, odd as it is.
  auto error_end = [&]() {
    *block_length = static_cast<int16_t>(L230::LENGTH);
    REQ_NUM(block, 0, 6, L230::LENGTH);
    return int16_t{3};
  };
  // Only the first message checks the request and opens the job. Later ones find the open job in
  // the context and must not open it again, or reading would restart at the beginning.
  if (new_context == -1) {
    cx->item_position = -1;
    // A display needs one job of one supervisor, so a pattern is turned down before any open.
    if (request_length > 200 && request[200] == '*') {
      ERRMSG_CREATE(block, '2', 59);
      return error_end();
    }
    int16_t file = -1;
    if (open_supervisor(control, block, request, request_length, &file) != 0) return error_end();
    int32_t job = 0;
    std::string sup = field(request, request_length, 200, 8);
    if (!digits5(field(request, request_length, 208, 5), &job) || job == 0 ||
        !KAVO_SPOOL_UT_STATUS_JOB(control, block, sup.data(), static_cast<int16_t>(sup.size()), file, job, nullptr,
                                  &cx->page_count)) {
      ERRMSG_CREATE(block, '2', 19);
      return error_end();
    }
    if (!page_limits(block, request, request_length, 213, 224, cx->page_count, cx)) return error_end();
    int16_t e = open_job(control, block, file, job, cx->print_control, nullptr, nullptr, nullptr, nullptr);
    if (e == -1) return error_end();
    if (e != 0) {
      spooler_error(block, e);
      return error_end();
    }
  }
  char line[kLineMax + 1];
  int16_t n = 0;
  int32_t page = 0;
  int16_t status = read_line(cx, line, &n, &page);
  // Filled in before the end test, so the closing block carries the page figures too.
  REQ_NUM(block, L230::PAGE_COUNT, cx->page_count);
  REQ_NUM(block, L230::PAGE, page);
  if (status == PLAT_SPOOL_END || status == 5121) return error_end();
  std::string text;
  char kind = '2';
  bool form_feed = false;
  if (status == PLAT_SPOOL_CONTROL) {
    // A control record holds 16-bit words. A word the record is too short for counts as 0, so old
    // buffer contents are never shown.
    int16_t op = n >= 2 ? be_get_i16(line, 0) : 0, param = n >= 4 ? be_get_i16(line, 2) : 0;
    // Operation 1 with parameter 0 is a form feed; it is marked in the text and in its own flag.
    form_feed = op == 1 && param == 0;
    text = with_ints(">*Control*  Operation <?INT16>  Param <?INT16><", op, param) + (form_feed ? " (form feed)" : "");
    kind = '3';
  } else if (status == PLAT_SPOOL_SETMODE) {
    int16_t f = n >= 2 ? be_get_i16(line, 0) : 0, p1 = n >= 4 ? be_get_i16(line, 2) : 0,
            p2 = n >= 6 ? be_get_i16(line, 4) : 0;
    text = ">*Setmode*  Function " + right5(f) + "  Param1 " + right5(p1) + "  Param2 " + right5(p2) + "<";
    kind = '4';
  } else if (status == 5125) {
    text = ">*Controlbuf*<";
    kind = '5';
  } else if (status == 0) {
    text.assign(line, static_cast<size_t>(n));
    // Zero bytes become '~', one for one, so the line keeps its length and columns.
    std::replace(text.begin(), text.end(), '\0', '~');
  } else {
    spooler_error(block, status);
    return error_end();
  }
  if (text.size() > static_cast<size_t>(kLineMax)) text.resize(kLineMax);
  *REQ_AT(block, L230::KIND) = kind;
  *REQ_AT(block, L230::FORM_FEED) = form_feed ? 'T' : 'F';
  REQ_NUM(block, L230::LINE_LENGTH, static_cast<int64_t>(text.size()));
  // The text follows the fixed part. The blank written after it is not counted in the block
  // length.
  std::memcpy(block + L230::LENGTH, text.data(), text.size());
  block[L230::LENGTH + static_cast<int32_t>(text.size())] = ' ';
  *block_length = static_cast<int16_t>(L230::LENGTH + static_cast<int32_t>(text.size()));
  INIT_HEADER_MSG_LENGTH(block, block_length);
  // 5 delivers a record and keeps the request going; 3 ends it.
  return 5;
}

int16_t KAVO_SPOOL_COPY_JOB_CMD(CONTEXT_CONTROL* control, const LOGON_BLOCK* logon, const char* request,
                                int32_t request_length, char* block, int16_t* block_length) {
  void* data = nullptr;
  int16_t new_context = 0;
  if (!INIT_HEADER_RESPONSE_STD(control, &data, sizeof(SPOOL_CONTEXT), nullptr, &new_context, block, block_length,
                                request, request_length, L239::LENGTH, L239::RESEND, block + L239::LENGTH - 1))
    return 1;
  auto* cx = static_cast<SPOOL_CONTEXT*>(data);
  AS_USER as(REQ_SPOOL_LOGON_USER(logon));
  int16_t file = -1;
  if (open_supervisor(control, block, request, request_length, &file) != 0) return 3;
  int32_t job = 0;
  std::string sup = field(request, request_length, 200, 8);
  if (!digits5(field(request, request_length, 208, 5), &job) || job == 0) {
    ERRMSG_CREATE(block, '2', 19);
    return 3;
  }
  std::string owner_text = field(request, request_length, 214, 80);
  uint16_t owner = 0;
  // The new owner is checked before anything is opened for reading or writing; -1 means it was
  // understood.
  if (UT_INPUT_USER_ID(owner_text.data(), static_cast<int16_t>(owner_text.size()), owner) != -1) {
    ERRMSG_CREATE(block, '2', 21);
    return 3;
  }
  int16_t state = 0;
  // Fetches two things needed later: the page count for the limits and the state for the hold
  // flag.
  if (!KAVO_SPOOL_UT_STATUS_JOB(control, block, sup.data(), static_cast<int16_t>(sup.size()), file, job, &state,
                                &cx->page_count)) {
    ERRMSG_CREATE(block, '2', 19);
    return 3;
  }
  if (!page_limits(block, request, request_length, 342, 353, cx->page_count, cx)) return 3;
  char location[16], form[16], report[16];
  int16_t page_size = 0;
  // The original's location, form, report name and page size are collected here and given to the
  // new job below.
  int16_t e = open_job(control, block, file, job, cx->print_control, location, form, report, &page_size);
  if (e == -1) return 3;
  if (e != 0) return spooler_error(block, e);
  // The destination: a collector, checked by the name scan, opened waited.
  std::string dest_text = field(request, request_length, 295, 47);
  UT_FILE_NAME dest{};
  int16_t fe = UT_INPUT_FILE_NAME(dest_text.c_str(), 47, dest);
  if (fe == 0 && (dest.length < 2 || dest.name[0] != '$')) fe = FEBADNAME;
  const REQ_SPOOL_HOOKS& h = REQ_SPOOL_GET_HOOKS();
  int16_t out = -1;
  if (fe == 0) {
    // The scope ends with this block, so the identity covers just the open of the destination.
    PROCESS_OPENS_AS as_user(AS_USER::opens_as());
    fe = h.destination_open ? h.destination_open(dest.name, dest.length, &out)
                            : FILE_OPEN_(dest.name, dest.length, &out);
  }
  if (fe != 0) {
    ERRMSG_CREATE(block, '2', 23, fe);
    return 3;
  }
  // Every path after the open must come through here, since the destination is opened outside the
  // request context.
  auto close_out = [&]() {
    if (h.destination_close) h.destination_close(out);
    else FILE_CLOSE_(out);
  };
  char l3[PLAT_SPOOL_LEVEL3_LENGTH];
  // A held original gives a held copy; state 3 is HOLD.
  int16_t flags = static_cast<int16_t>(PLAT_SPOOL_SF_COPY | (state == 3 ? PLAT_SPOOL_SF_HOLD : 0));
  e = SPOOLSTART(out, l3, location, form, report, page_size, 0, flags, owner);
  int32_t new_job = 0;
  if (e == 0) e = SPOOLJOBNUM(l3, &new_job);
  if (e != 0) {
    close_out();
    return spooler_error(block, e);
  }
  // Stored before the first record is copied, so the answer names the new job even when a later
  // write fails.
  REQ_NUM(block, L239::NEW_JOB, new_job);
  for (;;) {
    char line[kLineMax + 1];
    int16_t n = 0;
    int32_t page = 0;
    int16_t status = read_line(cx, line, &n, &page);
    if (status == PLAT_SPOOL_END || status == 5121) {
      // The job is ended before its collector is closed, and an error from that end becomes the
      // result although all records were written.
      e = SPOOLEND(l3);
      close_out();
      return e != 0 ? spooler_error(block, e) : 3;
    }
    // Each kind of record is replayed with its matching call. Status 5125 is skipped without an
    // error, and any other status stops the copy as its error.
    if (status == 0) e = SPOOLWRITE(l3, line, n);
    else if (status == PLAT_SPOOL_CONTROL) e = SPOOLCONTROL(l3, be_get_i16(line, 0), be_get_i16(line, 2));
    else if (status == PLAT_SPOOL_SETMODE) e = SPOOLSETMODE(l3, be_get_i16(line, 0), be_get_i16(line, 2), be_get_i16(line, 4));
    else if (status != 5125) e = status;
    if (e != 0) {
      close_out();
      return spooler_error(block, e);
    }
  }
}
