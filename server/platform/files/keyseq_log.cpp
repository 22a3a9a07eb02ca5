// Key-sequenced files on SQLite: the record log beside a file. One opener
// (KS_USE_LOG) appends its inserts there instead of committing each batch
// into the database, where a commit writes every page it touches whole; the
// log takes the records' own bytes. Every open of the file reads the log's
// records with the database's (keyseq_read.cpp), and the log is folded into
// the database in large steps (log_fold, keyseq.cpp).
//
// The file: a 16-byte header (8 bytes of magic, the generation as 8 bytes
// little-endian) and entries of an 8-byte head (record length, CRC-32 of the
// record, both little-endian) and the record. An entry that is short or
// fails its CRC ends the log (a torn tail of a writer killed mid-append):
// nothing after it is read, and the next append or fold cuts it off.
// Appends and folds hold an exclusive flock of the log; readers take no
// lock and read the header and the entries they have not parsed yet.
//
// What the opens of a process have parsed of a log is kept once for the
// process (by the log file's device, inode and generation): an open parses
// only what none of them has parsed yet, so reopening a file whose log is
// nearly full costs a look at the log's size and header.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <mutex>

#include "platform/base/errors.h"
#include "platform/files/keyseq_parts.h"

namespace {

constexpr char k_log_magic[8] = {'K', 'S', 'R', 'L', 'O', 'G', '1', '\n'};
constexpr int64_t k_head = 16;
constexpr size_t k_entry_head = 8;

// CRC-32 (the reflected 0xEDB88320 polynomial), eight bytes a step: every
// open parses the whole log once, up to the fold size.
uint32_t crc32(const char* p, size_t n) {
  static const auto tables = [] {
    std::array<std::array<uint32_t, 256>, 8> t{};
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[0][i] = c;
    }
    for (uint32_t i = 0; i < 256; ++i)
      for (size_t k = 1; k < 8; ++k) t[k][i] = (t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFF];
    return t;
  }();
  const auto* b = reinterpret_cast<const unsigned char*>(p);
  uint32_t c = 0xFFFFFFFFu;
  for (; n >= 8; n -= 8, b += 8) {
    const uint32_t lo = c ^ (uint32_t{b[0]} | uint32_t{b[1]} << 8 | uint32_t{b[2]} << 16 | uint32_t{b[3]} << 24);
    c = tables[7][lo & 0xFF] ^ tables[6][(lo >> 8) & 0xFF] ^ tables[5][(lo >> 16) & 0xFF] ^ tables[4][lo >> 24] ^
        tables[3][b[4]] ^ tables[2][b[5]] ^ tables[1][b[6]] ^ tables[0][b[7]];
  }
  for (; n > 0; --n, ++b) c = tables[0][(c ^ *b) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

void put32(char* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}
uint32_t get32(const char* p) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(p[i]);
  return v;
}
uint64_t get64(const char* p) { return (uint64_t{get32(p + 4)} << 32) | get32(p); }

void head_bytes(char* h, uint64_t gen) {
  std::memcpy(h, k_log_magic, 8);
  put32(h + 8, static_cast<uint32_t>(gen & 0xFFFFFFFFu));
  put32(h + 12, static_cast<uint32_t>(gen >> 32));
}

// Reads up to n bytes at `at`, fewer where the file now ends; how many.
size_t read_upto(int fd, char* p, size_t n, int64_t at) {
  size_t got = 0;
  while (got < n) {
    ssize_t r = ::pread(fd, p + got, n - got, at + static_cast<int64_t>(got));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    got += static_cast<size_t>(r);
  }
  return got;
}

bool read_all(int fd, char* p, size_t n, int64_t at) { return read_upto(fd, p, n, at) == n; }

int16_t write_all(int fd, const char* p, size_t n, int64_t at) {
  while (n > 0) {
    ssize_t r = ::pwrite(fd, p, n, at);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return errno == ENOSPC || errno == EDQUOT || errno == EFBIG ? int16_t{FENOSPACE} : int16_t{FEINVALOP};
    if (r == 0) return FENOSPACE;
    p += r;
    n -= static_cast<size_t>(r);
    at += r;
  }
  return FEOK;
}

// The open's fields kept from its parsed records.
void take(KS_LOG& l, std::shared_ptr<LOG_PARSED> p, bool shared) {
  l.parsed = std::move(p);
  l.shared = shared;
  l.gen = l.parsed->gen;
  l.end = l.parsed->end;
  l.bytes = l.parsed->bytes;
}

// None parsed: generation gen, from its first entry.
void forget(KS_LOG& l, uint64_t gen, dev_t dev = 0, ino_t ino = 0) {
  auto p = std::make_shared<LOG_PARSED>();
  p->dev = dev;
  p->ino = ino;
  p->gen = gen;
  p->end = k_head;
  take(l, std::move(p), false);
}

// Parsed records that other opens may hold are copied before they change.
LOG_PARSED& own(KS_LOG& l) {
  if (l.shared) take(l, std::make_shared<LOG_PARSED>(*l.parsed), false);
  return *l.parsed;
}

// The process's parsed logs, one a log file (the newest generation seen).
// Those no open holds any more are kept for a few files, the most recently
// used, then dropped.
struct SHARED_LOGS {
  std::mutex lock;
  struct ENTRY {
    std::shared_ptr<LOG_PARSED> parsed;
    uint64_t used = 0;
  };
  std::map<std::pair<dev_t, ino_t>, ENTRY> logs;
  uint64_t uses = 0;
};
constexpr size_t k_idle_logs = 8;

SHARED_LOGS& shared_logs() {
  static SHARED_LOGS* s = new SHARED_LOGS;  // never destroyed: opens may outlive static destruction
  return *s;
}

// The parsed records of generation gen another open of the process has
// parsed further than this one (up to no more than size bytes), if any.
// An entry of another generation is dropped.
void adopt(KS_LOG& l, dev_t dev, ino_t ino, uint64_t gen, int64_t size) {
  SHARED_LOGS& s = shared_logs();
  std::lock_guard<std::mutex> g(s.lock);
  auto it = s.logs.find({dev, ino});
  if (it == s.logs.end()) return;
  const LOG_PARSED& p = *it->second.parsed;
  if (p.gen != gen) {
    s.logs.erase(it);
    return;
  }
  it->second.used = ++s.uses;
  if (p.end > l.end && p.end <= size) take(l, it->second.parsed, true);
}

// This open's parsed records offered to the others (they are not changed
// again).
void publish(KS_LOG& l) {
  if (l.shared) return;
  SHARED_LOGS& s = shared_logs();
  std::lock_guard<std::mutex> g(s.lock);
  l.shared = true;
  SHARED_LOGS::ENTRY& e = s.logs[{l.parsed->dev, l.parsed->ino}];
  if (e.parsed == nullptr || e.parsed->gen != l.parsed->gen || e.parsed->end < l.parsed->end) e.parsed = l.parsed;
  e.used = ++s.uses;
  size_t idle = 0;
  for (const auto& [id, x] : s.logs) idle += x.parsed.use_count() == 1;
  while (idle > k_idle_logs) {
    auto oldest = s.logs.end();
    for (auto it = s.logs.begin(); it != s.logs.end(); ++it)
      if (it->second.parsed.use_count() == 1 && (oldest == s.logs.end() || it->second.used < oldest->second.used))
        oldest = it;
    s.logs.erase(oldest);
    --idle;
  }
}

// The log's generation, or false when it has no sound header (being made).
bool read_gen(int fd, uint64_t& gen) {
  char h[k_head];
  if (!read_all(fd, h, sizeof h, 0) || std::memcmp(h, k_log_magic, 8) != 0) return false;
  gen = get64(h + 8);
  return true;
}

// Parses the entries from l.end to size (as far as they are whole); whether
// any was. A log cut meanwhile (a fold) reads shorter: what it then holds
// is parsed, and the caller's second look at the generation says whose
// entries they were.
bool parse(KS_FILE* f, int64_t size) {
  KS_LOG& l = f->log;
  if (size <= l.end) return false;
  std::string buf(static_cast<size_t>(size - l.end), '\0');
  buf.resize(read_upto(l.fd, buf.data(), buf.size(), l.end));
  const size_t key_end = static_cast<size_t>(f->key_offset) + static_cast<size_t>(f->key_length);
  size_t at = 0;
  LOG_PARSED* p = nullptr;
  while (buf.size() - at >= k_entry_head) {
    const uint32_t n = get32(buf.data() + at);
    const uint32_t crc = get32(buf.data() + at + 4);
    if (n < key_end || n > static_cast<uint32_t>(f->record_length) || buf.size() - at - k_entry_head < n) break;
    const char* r = buf.data() + at + k_entry_head;
    if (crc32(r, n) != crc) break;
    if (p == nullptr) p = &own(l);
    auto [it, added] = p->recs.emplace(std::string(r + f->key_offset, static_cast<size_t>(f->key_length)), std::string(r, n));
    if (added) p->bytes += n;
    at += k_entry_head + n;
  }
  if (p == nullptr) return false;
  p->end += static_cast<int64_t>(at);
  l.end = p->end;
  l.bytes = p->bytes;
  return true;
}

}  // namespace

const LOG_MAP& KS_LOG::recs() const {
  static const LOG_MAP none;
  return parsed ? parsed->recs : none;
}

namespace ks_parts {

bool log_open_existing(KS_FILE* f) {
  KS_LOG& l = f->log;
  if (l.fd >= 0) return true;
  if (l.path.empty()) return false;
  l.fd = ::open(l.path.c_str(), (f->read_only ? O_RDONLY : O_RDWR) | O_CLOEXEC | O_NOFOLLOW);
  if (l.fd < 0 && !f->read_only) l.fd = ::open(l.path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  return l.fd >= 0;
}

void log_refresh(KS_FILE* f, int64_t v) {
  KS_LOG& l = f->log;
  if (l.fd < 0) {
    // No log seen yet: the writer's start makes the file and then commits,
    // so it is looked for again only when the data version moved.
    if (v == l.looked_version && v >= 0) return;
    l.looked_version = v;
    if (!log_open_existing(f)) return;
  }
  for (int round = 0; round < 4; ++round) {
    struct stat st;
    uint64_t gen = 0;
    if (::fstat(l.fd, &st) != 0 || st.st_size < k_head || !read_gen(l.fd, gen)) {
      forget(l, 0);
      l.end = 0;
      l.size = 0;
      return;
    }
    if (gen != l.gen || l.end < k_head || st.st_size < l.end || l.parsed->dev != st.st_dev ||
        l.parsed->ino != st.st_ino)
      forget(l, gen, st.st_dev, st.st_ino);
    // The writer keeps its own records; the others take what another open
    // of the process has parsed further.
    if (!l.writer && st.st_size > l.end) adopt(l, st.st_dev, st.st_ino, gen, st.st_size);
    l.size = st.st_size;
    // Nothing new parsed: what this open holds is of the generation read.
    if (!parse(f, st.st_size)) {
      if (!l.writer && l.end > k_head) publish(l);
      return;
    }
    // A fold that emptied the log meanwhile: what was parsed may belong to
    // the next generation; read it again as that one.
    uint64_t after = 0;
    if (read_gen(l.fd, after) && after == gen) {
      if (!l.writer) publish(l);
      return;
    }
  }
}

int16_t log_append(KS_FILE* f, const std::vector<std::string>& records) {
  KS_LOG& l = f->log;
  if (l.fd < 0 || l.end < k_head) return FEINVALOP;
  // A torn tail (a writer killed mid-append) is cut off first: entries
  // after it could never be read.
  if (l.size > l.end && ::ftruncate(l.fd, l.end) != 0) return FEINVALOP;
  l.size = l.end;
  std::string buf;
  size_t total = 0;
  for (const std::string& r : records) total += k_entry_head + r.size();
  buf.reserve(total);
  for (const std::string& r : records) {
    char h[k_entry_head];
    put32(h, static_cast<uint32_t>(r.size()));
    put32(h + 4, crc32(r.data(), r.size()));
    buf.append(h, sizeof h);
    buf.append(r);
  }
  if (int16_t e = write_all(l.fd, buf.data(), buf.size(), l.end)) {
    // None of them is in the log: what was written of them goes again.
    if (::ftruncate(l.fd, l.end) != 0) {
      // The tail stays torn; a reader stops before it and the next append
      // or fold cuts it off.
    }
    return e;
  }
  LOG_PARSED& p = own(l);
  for (const std::string& r : records) {
    auto [it, added] = p.recs.emplace(r.substr(static_cast<size_t>(f->key_offset), static_cast<size_t>(f->key_length)), r);
    if (added) p.bytes += static_cast<int64_t>(r.size());
  }
  p.end += static_cast<int64_t>(buf.size());
  l.end = p.end;
  l.bytes = p.bytes;
  l.size = l.end;
  return FEOK;
}

int16_t log_reset(KS_FILE* f) {
  KS_LOG& l = f->log;
  if (l.fd < 0) return FEOK;
  uint64_t gen = 0;
  read_gen(l.fd, gen);
  char h[k_head];
  head_bytes(h, gen + 1);
  // The entries cut first, then the new generation: no reader ever finds
  // the old generation's entries under the new one's header (and, having
  // parsed them as the new one's, skips the new entries written over
  // them). A reader that meanwhile sees the old header over fewer bytes
  // than it parsed parses again; a crash before the new header leaves an
  // empty log, which the next writer starts on a generation of its own.
  if (::ftruncate(l.fd, k_head) != 0) return FEINVALOP;
  if (int16_t e = write_all(l.fd, h, sizeof h, 0)) return e;
  struct stat st;
  if (::fstat(l.fd, &st) == 0) forget(l, gen + 1, st.st_dev, st.st_ino);
  else forget(l, gen + 1);
  l.size = k_head;
  return FEOK;
}

void log_close(KS_FILE* f) {
  if (f->log.fd >= 0) ::close(f->log.fd);
  f->log.fd = -1;
}

LOG_LOCK::LOG_LOCK(KS_FILE* f) {
  if (!log_open_existing(f)) return;
  fd = f->log.fd;
  int rc;
  do rc = ::flock(fd, LOCK_EX);
  while (rc != 0 && errno == EINTR);
  held = rc == 0;
}

LOG_LOCK::~LOG_LOCK() {
  if (held) ::flock(fd, LOCK_UN);
}

}  // namespace ks_parts

using namespace ks_parts;

void KS_RENAMED(KS_FILE* f, const std::string& path) {
  f->path = path;
  f->log.path = path + ".klog";
}

int16_t KS_USE_LOG(KS_FILE* f, int64_t fold_bytes) {
  if (f->read_only) return FESECVIOL;
  KS_LOG& l = f->log;
  l.fold_bytes = fold_bytes > 0 ? fold_bytes : int64_t{1} << 20;
  if (l.writer) return FEOK;
  bool made = false;
  if (l.fd < 0) {
    struct stat st;
    const bool known = ::stat(f->path.c_str(), &st) == 0;
    const mode_t mode = known ? (st.st_mode & 0666) : 0640;
    l.fd = ::open(l.path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, mode);
    if (l.fd < 0) return errno == ENOSPC || errno == EDQUOT ? int16_t{FENOSPACE} : int16_t{FESECVIOL};
    // Whoever may read the file may read its log: the process's umask
    // does not narrow it (a log another user made keeps its own rights).
    if (known) (void)::fchmod(l.fd, mode);
  }
  LOG_LOCK lock(f);
  if (!lock.held) return FEINVALOP;
  struct stat st;
  uint64_t gen = 0;
  if (::fstat(l.fd, &st) != 0) return FEINVALOP;
  if (st.st_size < k_head || !read_gen(l.fd, gen)) {
    // New (or never finished): a header of a first generation drawn from
    // the clock, so that a log made anew (its inode perhaps reused) is never
    // taken for one parsed before.
    timespec ts{};
    ::clock_gettime(CLOCK_REALTIME, &ts);
    const uint64_t first = (static_cast<uint64_t>(ts.tv_sec) << 30 ^ static_cast<uint64_t>(ts.tv_nsec)) << 8 |
                           (static_cast<uint64_t>(::getpid()) & 0xFF);
    char h[k_head];
    head_bytes(h, first == 0 ? 1 : first);
    if (int16_t e = write_all(l.fd, h, sizeof h, 0)) return e;
    if (::ftruncate(l.fd, k_head) != 0) return FEINVALOP;
    made = true;
  }
  // What a writer killed before its fold left is folded now; an empty log
  // another writer left takes a generation of its own (a fold cut short
  // between its cut and its new header left the one before).
  log_refresh(f, -1);
  if (!l.recs().empty() || l.size > l.end) {
    if (int16_t e = log_fold(f)) return e;
  } else if (!made) {
    if (int16_t e = log_reset(f)) return e;
  }
  if (made) {
    // Opens that looked for the log before it was there look again when
    // the data version moves: a commit that changes nothing else.
    exec(f->db, "UPDATE ks_meta SET id = 1 WHERE id = 1");
  }
  l.writer = true;
  return FEOK;
}
