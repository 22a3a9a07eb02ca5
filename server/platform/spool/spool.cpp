// The spooler's print-job reading, as a small stand-in.
#include "platform/spool/spool.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/base/bigendian.h"
#include "platform/base/errors.h"
#include "platform/node/node.h"
#include "platform/spool/spooler.h"

namespace {

// The control block: "SPCB", job (int32), offset of the next record (int64),
// page of the next record (int32), data lines on that page so far (int32),
// page of the record read last (int32), the collector file the records
// come from (int16; -1: the job file is read here). Big-endian.
enum { CB_JOB = 4, CB_OFFSET = 8, CB_PAGE = 16, CB_LINES = 20, CB_LAST = 24, CB_FILE = 28 };

uint8_t* U(char* p) { return reinterpret_cast<uint8_t*>(p); }
const uint8_t* U(const char* p) { return reinterpret_cast<const uint8_t*>(p); }

bool valid(const char* cb) { return cb != nullptr && std::memcmp(cb, "SPCB", 4) == 0; }

std::string job_path(int32_t job) { return NODE_CURRENT().root + "/spool/jobs/" + std::to_string(job); }

// One record of the job at the offset: 0, 5120 at the end of the job, or
// the error of the collector that reads it.
int16_t read_file_record(int32_t job, int64_t offset, std::string& line, int64_t& next);
int16_t read_record(const char* cb, int64_t offset, std::string& line, int64_t& next) {
  int32_t job = be_get_i32(U(cb), CB_JOB);
  int16_t file = be_get_i16(U(cb), CB_FILE);
  if (file < 0) return read_file_record(job, offset, line, next);
  int16_t e = PLAT_SPOOL_READ_REMOTE(file, job, offset, line, next);
  if (e == 0 && next == offset) return PLAT_SPOOL_END;
  return e;
}

int16_t read_file_record(int32_t job, int64_t offset, std::string& line, int64_t& next) {
  int fd = ::open(job_path(job).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return PLAT_SPOOL_END;
  line.clear();
  char buf[512];
  int64_t at = offset;
  bool any = false;
  for (;;) {
    ssize_t n = ::pread(fd, buf, sizeof buf, at);
    if (n <= 0) break;
    any = true;
    const char* nl = static_cast<const char*>(std::memchr(buf, '\n', static_cast<size_t>(n)));
    if (nl != nullptr) {
      line.append(buf, static_cast<size_t>(nl - buf));
      at += (nl - buf) + 1;
      ::close(fd);
      next = at;
      return 0;
    }
    line.append(buf, static_cast<size_t>(n));
    at += n;
  }
  ::close(fd);
  next = at;
  return any ? 0 : PLAT_SPOOL_END;  // a last line without its line end
}

struct RECORD {
  int16_t status = PLAT_SPOOL_DATA;
  int16_t words[3] = {0, 0, 0};
  int nwords = 0;
  bool ends_page = false;
};

RECORD classify(std::string& line) {
  RECORD r;
  if (line.size() >= 2 && line[0] == '\x1b' && line[1] == 'D') {
    line.erase(0, 2);  // a data line that begins with ESC
    return r;
  }
  if (line.size() >= 2 && line[0] == '\x1b' && (line[1] == 'C' || line[1] == 'S')) {
    r.status = line[1] == 'C' ? PLAT_SPOOL_CONTROL : PLAT_SPOOL_SETMODE;
    r.nwords = line[1] == 'C' ? 2 : 3;
    const char* p = line.c_str() + 2;
    for (int i = 0; i < r.nwords; ++i) {
      char* end = nullptr;
      long v = std::strtol(p, &end, 10);
      r.words[i] = static_cast<int16_t>(v);
      p = end;
    }
    r.ends_page = r.status == PLAT_SPOOL_CONTROL && r.words[0] == 1;
  }
  return r;
}

// Moves the block past one record: its page and the next record's page.
void advance(char* cb, const RECORD& r, int64_t next) {
  int32_t page = be_get_i32(U(cb), CB_PAGE);
  int32_t lines = be_get_i32(U(cb), CB_LINES);
  be_put_i32(U(cb), CB_LAST, page);
  if (r.status == PLAT_SPOOL_DATA) ++lines;
  if (r.ends_page || lines >= PLAT_SPOOL_LINES_PER_PAGE) {
    ++page;
    lines = 0;
  }
  be_put_i64(U(cb), CB_OFFSET, next);
  be_put_i32(U(cb), CB_PAGE, page);
  be_put_i32(U(cb), CB_LINES, lines);
}

int16_t read_one(char* cb, char* buffer, int16_t read_count, int16_t* count_read, int32_t start_page) {
  if (count_read) *count_read = 0;
  if (!valid(cb)) return PLAT_SPOOL_BADBLOCK;
  if (read_count < 0 || (buffer == nullptr && read_count > 0)) return FEBOUNDSERR;
  std::string line;
  int64_t next = 0;
  if (start_page > 0) {
    // From the start of the job to the first record of that page (records
    // passed over do not count as read).
    int32_t last = be_get_i32(U(cb), CB_LAST);
    be_put_i64(U(cb), CB_OFFSET, 0);
    be_put_i32(U(cb), CB_PAGE, 1);
    be_put_i32(U(cb), CB_LINES, 0);
    while (be_get_i32(U(cb), CB_PAGE) < start_page) {
      int16_t e = read_record(cb, be_get_i64(U(cb), CB_OFFSET), line, next);
      if (e != 0) {
        be_put_i32(U(cb), CB_LAST, last);
        return e;
      }
      advance(cb, classify(line), next);
    }
    be_put_i32(U(cb), CB_LAST, last);
  }
  int16_t e = read_record(cb, be_get_i64(U(cb), CB_OFFSET), line, next);
  if (e != 0) return e;
  RECORD r = classify(line);
  advance(cb, r, next);
  int16_t n = 0;
  if (r.status == PLAT_SPOOL_DATA) {
    n = static_cast<int16_t>(line.size() < static_cast<size_t>(read_count) ? line.size() : static_cast<size_t>(read_count));
    if (n > 0) std::memcpy(buffer, line.data(), static_cast<size_t>(n));
  } else {
    for (int i = 0; i < r.nwords && 2 * i + 2 <= read_count; ++i, n = static_cast<int16_t>(n + 2))
      be_put_i16(U(buffer), static_cast<size_t>(2 * i), r.words[i]);
  }
  if (count_read) *count_read = n;
  return r.status;
}

}  // namespace

int16_t PLAT_SPOOL_PRINTSTART(char* cb, int32_t job) {
  if (cb == nullptr) return FEMISSPARM;
  if (job < 0 || ::access(job_path(job).c_str(), R_OK) != 0) return FENOTFOUND;
  std::memset(cb, 0, PLAT_PRINT_CONTROL_LENGTH);
  std::memcpy(cb, "SPCB", 4);
  be_put_i32(U(cb), CB_JOB, job);
  be_put_i32(U(cb), CB_PAGE, 1);
  be_put_i16(U(cb), CB_FILE, -1);
  return FEOK;
}

int16_t PRINTSTART2(char* cb, const char* request_buffer, int16_t collector_file) {
  if (cb == nullptr || request_buffer == nullptr) return FEMISSPARM;
  if (std::memcmp(request_buffer, "SPRQ", 4) != 0) return PLAT_SPOOL_BADBLOCK;
  int32_t job = be_get_i32(U(request_buffer), 4);
  // The first record, read once: a job the user may not read is refused here.
  std::string line;
  int64_t next = 0;
  int16_t e = PLAT_SPOOL_READ_REMOTE(collector_file, job, 0, line, next);
  if (e != 0 && e != PLAT_SPOOL_END) return e;
  std::memset(cb, 0, PLAT_PRINT_CONTROL_LENGTH);
  std::memcpy(cb, "SPCB", 4);
  be_put_i32(U(cb), CB_JOB, job);
  be_put_i32(U(cb), CB_PAGE, 1);
  be_put_i16(U(cb), CB_FILE, collector_file);
  return FEOK;
}

int16_t PRINTREAD(char* cb, char* buffer, int16_t read_count, int16_t* count_read, int32_t start_page) {
  return read_one(cb, buffer, read_count, count_read, start_page);
}

int16_t PRINTREAD1(char* cb, char* buffer, int16_t read_count, int16_t* count_read, int16_t start_page) {
  return read_one(cb, buffer, read_count, count_read, start_page);
}

int16_t PRINTINFO(const char* cb, int32_t* page) {
  if (!valid(cb)) return PLAT_SPOOL_BADBLOCK;
  if (page) *page = be_get_i32(U(cb), CB_LAST);
  return FEOK;
}

int16_t PRINTINFO1(const char* cb, int16_t* page) {
  if (!valid(cb)) return PLAT_SPOOL_BADBLOCK;
  int32_t p = be_get_i32(U(cb), CB_LAST);
  if (page) *page = static_cast<int16_t>(p > 32767 ? 32767 : p);
  return FEOK;
}
