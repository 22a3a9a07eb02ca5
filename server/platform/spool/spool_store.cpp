// The folder of a spooler supervisor in the node folder.
#include "platform/spool/spool_store.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/base/bigendian.h"
#include "platform/names/names.h"
#include "platform/node/node.h"
#include "platform/spool/spool.h"
#include "platform/spool/spool_proto.h"
#include "platform/time/time.h"

namespace spool_store {

// The cast to unsigned char matters because toupper is undefined for a negative char, which a byte
// above 127 can be.
std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}


std::string spool_root() { return NODE_CURRENT().root + "/spool"; }
// The folder of a supervisor (its name checked before it is ever a path).
std::string sup_dir(const std::string& sup) { return spool_root() + "/" + sup.substr(1); }
// The bare path holds the job's text; load_job and save_job append ".meta" to it for the fields.
std::string job_base(const std::string& sup, int32_t job) { return sup_dir(sup) + "/jobs/" + std::to_string(job); }

// ---- Names in the status buffers -------------------------------------------------

void put_text(char* p, size_t width, const std::string& s, char pad) {
  // Padding the whole field first lets the copy stop early: "LP" in a field of 8 becomes "LP" and
  // six pad bytes. A longer string is cut at width, and no terminator is added.
  std::memset(p, pad, width);
  std::memcpy(p, s.data(), std::min(width, s.size()));
}
// A name of the buffer: up to its first zero byte, trailing blanks off.
std::string get_text(const char* p, size_t width) {
  // The field need not hold a zero byte, so the scan is bounded by width.
  size_t n = 0;
  while (n < width && p[n] != 0) ++n;
  std::string s(p, n);
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return upper(s);
}
void put_internal24(char* p, const std::string& name) {
  uint8_t in[24];
  // A name that does not expand is written as 24 zero bytes, so nothing from a failed expansion
  // reaches the buffer.
  if (FNAMEEXPAND(name.data(), static_cast<int16_t>(name.size()), in) == 0) std::memset(in, 0, sizeof in);
  std::memcpy(p, in, sizeof in);
}
void put_internal32(char* p, const std::string& name) {
  uint8_t in[32];
  if (FNAME32EXPAND(name.data(), static_cast<int16_t>(name.size()), in) == 0) std::memset(in, 0, sizeof in);
  std::memcpy(p, in, sizeof in);
}
// Gives three kinds of answer: an empty string for a field of blanks or zeros, "?" for a filled
// field that does not collapse to a name, and otherwise the name in upper case. The zeros that
// put_internal32 writes for a bad name therefore read back as empty.
std::string get_internal32(const char* p) {
  uint8_t in[32];
  std::memcpy(in, p, sizeof in);
  bool blank = true;
  for (uint8_t b : in) blank = blank && (b == ' ' || b == 0);
  if (blank) return {};
  char text[64];
  int16_t n = FNAME32COLLAPSE(in, text, sizeof text);
  return n > 0 ? upper(std::string(text, static_cast<size_t>(n))) : std::string("?");
}
void put_ts48(char* p, int64_t julian_gmt) {
  int64_t cs = 0;
  // GMT microseconds become local time counted from the 48-bit base in steps of 10 ms. Zero or a
  // negative time leaves the count 0, hence six zero bytes.
  if (julian_gmt > 0) cs = (CONVERTTIMESTAMP(julian_gmt, CT_GMT_TO_LCT) - JULIAN_TIMESTAMP48_BASE_US) / 10000;
  // The low 48 bits go out as three big-endian words, highest first: 0x000100020003 is stored as
  // 1, 2, 3.
  be_put_i16(p, 0, static_cast<int16_t>((cs >> 32) & 0xFFFF));
  be_put_i16(p, 2, static_cast<int16_t>((cs >> 16) & 0xFFFF));
  be_put_i16(p, 4, static_cast<int16_t>(cs & 0xFFFF));
}

// ---- The supervisor's state ------------------------------------------------------


LOCK::LOCK(const std::string& sup) {
  ::mkdir(spool_root().c_str(), 0770);
  ::mkdir(sup_dir(sup).c_str(), 0770);
  ::mkdir((sup_dir(sup) + "/jobs").c_str(), 0770);
  // O_CLOEXEC keeps the descriptor, and the lock with it, out of programs started by exec.
  // O_NOFOLLOW makes the open fail if the lock file is a symbolic link. The folders are made
  // parent first, and one that already exists is no error here.
  fd_ = ::open((sup_dir(sup) + "/lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0660);
  if (fd_ >= 0) ::flock(fd_, LOCK_EX);
}
LOCK::~LOCK() {
  // Closing the descriptor gives up the flock. The lock file itself stays, so later holders lock
  // the same file.
  if (fd_ >= 0) ::close(fd_);
}

// Writes beside the target and then renames over it, so a reader finds either the old text or the
// new one whole. The temporary name is fixed, so two writers of one path must not overlap; a held
// LOCK keeps them apart.
bool write_file_atomic(const std::string& path, const std::string& text) {
  std::string tmp = path + ".new";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out << text;
    // A failed write must show up here, before the rename replaces the good file. The inner block
    // also closes the stream before that rename.
    if (!out.flush()) return false;
  }
  return std::rename(tmp.c_str(), path.c_str()) == 0;
}

static int16_t initial_state(const SPOOL_CONF_OBJ& o, const char* kind) {
  // For a collector, extra can carry the word DORMANT, which starts it in state 2 instead of 1.
  if (std::strcmp(kind, "COLLECTOR") == 0) return o.extra == "DORMANT" ? 2 : 1;
  if (std::strcmp(kind, "DEVICE") == 0) return 1;
  return 1;
}

// The configuration decides which objects exist, and the state file only overrides their states.
// With no file yet, the seeded states and the defaults of STATE stand.
STATE load_state(const SPOOL_CONF& conf, const std::string& sup) {
  STATE st;
  auto seed = [&](const std::vector<SPOOL_CONF_OBJ>& list, const char* kind) {
    for (const auto& o : list)
      if (o.supervisor == sup) st.objects[std::string(kind) + " " + o.name] = initial_state(o, kind);
  };
  seed(conf.collectors, "COLLECTOR");
  seed(conf.devices, "DEVICE");
  seed(conf.prints, "PRINT");
  std::ifstream in(sup_dir(sup) + "/state");
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream ls(line);
    std::string key, name;
    ls >> key;
    if (key == "SUPERVISOR") {
      ls >> st.spooler;
    } else if (key == "NEXTJOB") {
      ls >> st.next_job;
    } else if (!key.empty()) {
      int16_t v = 0;
      ls >> name >> v;
      auto it = st.objects.find(key + " " + name);
      // The check of ls keeps the seeded state when the line has no readable number.
      if (it != st.objects.end() && ls) it->second = v;  // objects no longer configured are dropped
    }
  }
  // Job numbers wrap within 1 to 9999, the range job_numbers accepts: a saved 10000 comes back as
  // 1.
  if (st.next_job < 1 || st.next_job > 9999) st.next_job = 1;
  return st;
}

bool save_state(const std::string& sup, const STATE& st) {
  std::ostringstream out;
  out << "SUPERVISOR " << st.spooler << "\nNEXTJOB " << st.next_job << "\n";
  // The map key already holds kind and name, so a line reads "COLLECTOR $S 1", the three words
  // load_state splits.
  for (const auto& [k, v] : st.objects) out << k << " " << v << "\n";
  return write_file_atomic(sup_dir(sup) + "/state", out.str());
}

// ---- Jobs --------------------------------------------------------------------------

static std::string escape(const std::string& s) {
  std::string o;
  for (char c : s) {
    // load_job reads a value with >>, which stops at white space, so blanks and control characters
    // must be encoded: "MY FORM" is stored as "MY%20FORM". Escaping "%" itself keeps the decoding
    // unambiguous.
    if (c == '%' || c == '\n' || c == ' ' || static_cast<unsigned char>(c) < 32) {
      char b[4];
      std::snprintf(b, sizeof b, "%%%02X", static_cast<unsigned char>(c));
      o += b;
    } else {
      o += c;
    }
  }
  // A lone "%" stands for the empty string, so the value is still a word to read. Real text cannot
  // produce it, since a "%" in it becomes "%25".
  return o.empty() ? "%" : o;
}
static std::string unescape(const std::string& s) {
  if (s == "%") return {};
  std::string o;
  for (size_t i = 0; i < s.size(); ++i) {
    // Both hex digits must be present; a "%" too near the end is copied as it stands.
    if (s[i] == '%' && i + 2 < s.size()) {
      o += static_cast<char>(std::strtol(s.substr(i + 1, 2).c_str(), nullptr, 16));
      i += 2;
    } else {
      o += s[i];
    }
  }
  return o;
}

bool load_job(const std::string& sup, int32_t number, SPOOL_JOB& j) {
  std::ifstream in(job_base(sup, number) + ".meta");
  if (!in) return false;
  // The reset comes after the open, so a missing job leaves the caller's j untouched, and a key
  // absent from the file gets its default rather than an old value.
  j = SPOOL_JOB{};
  j.number = number;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream ls(line);
    std::string k, v;
    ls >> k >> v;
    // Parsed for text values too, where the result is simply not used.
    long long n = std::strtoll(v.c_str(), nullptr, 10);
    if (k == "state") j.state = static_cast<int16_t>(n);
    else if (k == "owner") j.owner = static_cast<uint16_t>(n);
    else if (k == "copies") j.copies = static_cast<int16_t>(n);
    else if (k == "priority") j.priority = static_cast<int16_t>(n);
    else if (k == "pagesize") j.page_size = static_cast<int16_t>(n);
    else if (k == "locgroup") j.location_group = unescape(v);
    else if (k == "locdest") j.location_dest = unescape(v);
    else if (k == "form") j.form = unescape(v);
    else if (k == "report") j.report = unescape(v);
    else if (k == "collector") j.collector = unescape(v);
    else if (k == "batchname") j.batch_name = unescape(v);
    else if (k == "batchid") j.batch_id = static_cast<int16_t>(n);
    else if (k == "holdafter") j.hold_after = n != 0;
    else if (k == "abnormal") j.abnormal = n != 0;
    else if (k == "closehold") j.hold_at_close = n != 0;
    else if (k == "opened") j.opened = n;
    else if (k == "closed") j.closed = n;
    else if (k == "pages") j.pages = static_cast<int32_t>(n);
    else if (k == "lines") j.lines = static_cast<int32_t>(n);
  }
  return true;
}

bool save_job(const std::string& sup, const SPOOL_JOB& j) {
  std::ostringstream o;
  // These keys must match the ones load_job compares, which skips unknown keys. The job number is
  // not among them, as it comes from the file name.
  o << "state " << j.state << "\nowner " << j.owner << "\ncopies " << j.copies << "\npriority " << j.priority
    << "\npagesize " << j.page_size << "\nlocgroup " << escape(j.location_group) << "\nlocdest "
    << escape(j.location_dest) << "\nform " << escape(j.form) << "\nreport " << escape(j.report) << "\ncollector "
    << escape(j.collector) << "\nbatchname " << escape(j.batch_name) << "\nbatchid " << j.batch_id
    << "\nholdafter " << (j.hold_after ? 1 : 0) << "\nabnormal " << (j.abnormal ? 1 : 0) << "\nclosehold " << (j.hold_at_close ? 1 : 0) << "\nopened " << j.opened
    << "\nclosed " << j.closed << "\npages " << j.pages << "\nlines " << j.lines << "\n";
  return write_file_atomic(job_base(sup, j.number) + ".meta", o.str());
}

std::vector<int32_t> job_numbers(const std::string& sup) {
  std::vector<int32_t> out;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(sup_dir(sup) + "/jobs", ec)) {
    std::string f = e.path().filename().string();
    // Six characters is one digit plus ".meta". The suffix test also passes over job texts and the
    // ".meta.new" files of write_file_atomic.
    if (f.size() < 6 || f.compare(f.size() - 5, 5, ".meta") != 0) continue;
    char* end = nullptr;
    long n = std::strtol(f.c_str(), &end, 10);
    // The number must reach exactly to the suffix: "12.meta" gives 12, while "12x.meta" is
    // skipped.
    if (end == f.c_str() + f.size() - 5 && n >= 1 && n <= 9999) out.push_back(static_cast<int32_t>(n));
  }
  // Directory order is unspecified, so the ascending order is made here.
  std::sort(out.begin(), out.end());
  return out;
}

// Pages and data lines of a job's text, counted as the reader counts them.
void count_job(const std::string& sup, SPOOL_JOB& j) {
  std::ifstream in(job_base(sup, j.number), std::ios::binary);
  std::string line;
  // page is where the next record would go, last is where the latest one went. A text ending in a
  // form feed thus gains no empty page, and an empty text has 0 pages. lines restarts on each
  // page, while data runs through the whole job.
  int32_t page = 1, lines = 0, last = 0, data = 0;
  while (std::getline(in, line)) {
    last = page;
    bool ff = false;
    if (line.size() >= 2 && line[0] == '\x1b' && line[1] == 'C') {
      // Of the control records only number 1 ends the page; neither these nor the ESC S records
      // count as data lines.
      ff = std::strtol(line.c_str() + 2, nullptr, 10) == 1;
    } else if (!(line.size() >= 2 && line[0] == '\x1b' && line[1] == 'S')) {
      ++lines;
      ++data;
    }
    if (ff || lines >= PLAT_SPOOL_LINES_PER_PAGE) {
      ++page;
      lines = 0;
    }
  }
  j.pages = last;
  j.lines = data;
}

int32_t job_units(const std::string& sup, int32_t number) {
  struct stat sb;
  if (::stat(job_base(sup, number).c_str(), &sb) != 0) return 1;
  // Units are 4096 bytes, and one is always added: 4095 bytes make 1 unit, 4096 make 2. A job
  // without a text file counts as 1.
  return static_cast<int32_t>(sb.st_size / 4096 + 1);
}

// The standard record (16-bit counts) of a "plus" record: the inverse of
// the widening the readers make.
void plus_to_standard(const char* p, char* s) {
  std::memset(s, 0, 160);
  std::memcpy(s, p, 60);
  // Three 32-bit counts shrink to 16 bits, capped instead of wrapped: 70000 becomes 65535. Each
  // saves two bytes, so the block from 68 moves to 64 and the one from 114 to 108.
  be_put_u16(s, 60, static_cast<uint16_t>(std::min<uint32_t>(be_get_u32(p, 60), 65535)));
  be_put_u16(s, 62, static_cast<uint16_t>(std::min<uint32_t>(be_get_u32(p, 64), 65535)));
  std::memcpy(s + 64, p + 68, 42);
  be_put_u16(s, 106, static_cast<uint16_t>(std::min<uint32_t>(be_get_u32(p, 110), 65535)));
  std::memcpy(s + 108, p + 114, 46);
}

void job_record_plus(const std::string& sup, const SPOOL_JOB& j, char* b) {
  // Clearing first matters because bytes such as 80 to 103 are not filled below.
  std::memset(b, 0, 166);
  be_put_i16(b, 0, static_cast<int16_t>(j.number));
  be_put_i16(b, 2, j.state);
  put_text(b + 4, 8, j.location_group);
  put_text(b + 12, 8, j.location_dest);
  put_text(b + 20, 16, j.form);
  put_text(b + 36, 16, j.report);
  // Priority takes the low three bits. A job in HOLD with hold-after and priority 4 gives 64 + 32
  // + 4 = 100.
  uint16_t flags = static_cast<uint16_t>(j.priority & 7);
  if (j.abnormal) flags |= 1u << 9;
  if (j.state == SPOOL_JOB_HOLD) flags |= 1u << 6;
  if (j.hold_after) flags |= 1u << 5;
  be_put_u16(b, 52, flags);
  be_put_i16(b, 54, j.page_size);
  be_put_u16(b, 56, j.owner);
  be_put_i16(b, 58, j.copies);
  be_put_i32(b, 60, j.pages);
  be_put_i32(b, 64, j.lines);
  put_ts48(b + 68, j.opened);
  // A job still open shows three words of -1 as its closing time, not the zeros put_ts48 would
  // write for 0.
  if (j.closed > 0) put_ts48(b + 74, j.closed);
  else for (int i = 0; i < 3; ++i) be_put_i16(b, 74 + 2 * static_cast<size_t>(i), -1);
  // This field is padded with zero bytes, unlike the blank-padded text fields around it.
  put_text(b + 104, 6, j.collector, 0);
  be_put_i32(b, 110, job_units(sup, j.number));
  be_put_i16(b, 114, static_cast<int16_t>(j.number));
  put_text(b + 124, 32, j.batch_name);
  be_put_i16(b, 156, j.batch_id);
}

}  // namespace spool_store
