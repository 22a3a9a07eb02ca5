// Disk files in the process's file table: the one path by which FILE_OPEN_
// reaches a disk file, unstructured or key-sequenced.
//
// Every such open is an FS_DISK (disk.cpp), so it is registered in the
// node's opener registry (FILE_GETOPENINFO_, item 75, FILE_PURGE_ and the
// exclusion modes see it, from every process) and works on the same
// attributes. Operations run at issue and complete at once; on a nowait
// open AWAITIOX collects them. EDIT files are unstructured files read line
// by line with EDITREADINIT / EDITREAD, independently of READX.
#include <sys/epoll.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "platform/base/bigendian.h"
#include "platform/base/errors.h"
#include "platform/files/disk.h"
#include "platform/files/fileinfo.h"
#include "platform/files/keyseq.h"
#include "platform/files/kskind.h"
#include "platform/io/fileio.h"
#include "platform/io/filetable.h"
#include "platform/names/names.h"

namespace {

struct DISK_OPEN {
  FS_DISK* d = nullptr;
  bool edit = false;  // EDITREADINIT done
  int64_t edit_pos = 0;
  std::string edit_buf;
  int32_t edit_line = 0;
};

// The kind's own operations (PLAT_OP_OTHER, param[0]).
enum : int32_t { OP_READLOCK = 1, OP_READUPDATELOCK = 2, OP_WRITEUPDATEUNLOCK = 3 };

// Runs a record operation: its error, or FS_WOULD_WAIT while another open
// holds the record's lock.
int16_t run_record_op(FS_DISK* d, PLAT_IO_OP* op, int32_t* n) {
  switch (op->kind) {
    case PLAT_OP_READ: return FS_DISK_READ(d, op->buffer, op->read_count, n);
    case PLAT_OP_READUPDATE: return FS_DISK_READUPDATE(d, op->buffer, op->read_count, n);
    case PLAT_OP_WRITE: return FS_DISK_WRITE(d, op->buffer, op->write_count, n);
    case PLAT_OP_WRITEUPDATE: return FS_DISK_WRITEUPDATE(d, op->buffer, op->write_count, n);
    default: break;
  }
  switch (op->param[0]) {
    case OP_READLOCK: return FS_DISK_READLOCK(d, op->buffer, op->read_count, n);
    case OP_READUPDATELOCK: return FS_DISK_READUPDATELOCK(d, op->buffer, op->read_count, n);
    case OP_WRITEUPDATEUNLOCK: return FS_DISK_WRITEUPDATEUNLOCK(d, op->buffer, op->write_count, n);
    default: return FEINVALOP;
  }
}

// Operations waiting for another open's record lock. Linux tells nobody when
// a byte-range lock goes, so they are tried again every few milliseconds from
// a timer in the process's epoll set, in the order they began to wait; a
// waited operation spins the same loop, so other files' completions still
// arrive meanwhile.
struct WAITING {
  PLAT_FILE* f;
  PLAT_IO_OP* op;
};
std::vector<WAITING> g_waiting;
int g_retry_fd = -1;

void arm_retry(bool on) {
  itimerspec t{};
  if (on) {
    t.it_value.tv_nsec = 5000000;
    t.it_interval.tv_nsec = 5000000;
  }
  timerfd_settime(g_retry_fd, 0, &t, nullptr);
}

void retry_waiting(void*, int fd, uint32_t) {
  uint64_t ticks;
  while (::read(fd, &ticks, sizeof ticks) > 0) {
  }
  // Completions may start new waits; take the list as it is now.
  std::vector<WAITING> now;
  now.swap(g_waiting);
  for (size_t i = 0; i < now.size(); ++i) {
    auto* o = static_cast<DISK_OPEN*>(now[i].f->priv);
    int32_t n = 0;
    int16_t e = run_record_op(o->d, now[i].op, &n);
    if (e == FS_WOULD_WAIT)
      g_waiting.push_back(now[i]);
    else
      PLAT_IO_COMPLETE(now[i].f, now[i].op, n, e);
  }
  if (g_waiting.empty()) arm_retry(false);
}

bool start_waiting(PLAT_FILE* f, PLAT_IO_OP* op) {
  if (g_retry_fd < 0) {
    g_retry_fd = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    if (g_retry_fd < 0 || PLAT_IO_WATCH(g_retry_fd, EPOLLIN, retry_waiting, nullptr) != 0) {
      if (g_retry_fd >= 0) ::close(g_retry_fd);
      g_retry_fd = -1;
      return false;
    }
  }
  if (g_waiting.empty()) arm_retry(true);
  g_waiting.push_back({f, op});
  return true;
}

void disk_cancel(PLAT_FILE*, PLAT_IO_OP* op) {
  g_waiting.erase(std::remove_if(g_waiting.begin(), g_waiting.end(), [op](const WAITING& w) { return w.op == op; }),
                  g_waiting.end());
  if (g_waiting.empty() && g_retry_fd >= 0) arm_retry(false);
}

int16_t disk_start(PLAT_FILE* f, PLAT_IO_OP* op) {
  auto* o = static_cast<DISK_OPEN*>(f->priv);
  FS_DISK* d = o->d;
  bool reads = op->kind == PLAT_OP_READ || op->kind == PLAT_OP_READUPDATE ||
               (op->kind == PLAT_OP_OTHER && op->param[0] != OP_WRITEUPDATEUNLOCK);
  bool writes = op->kind == PLAT_OP_WRITE || op->kind == PLAT_OP_WRITEUPDATE || op->kind == PLAT_OP_CONTROL ||
                (op->kind == PLAT_OP_OTHER && op->param[0] == OP_WRITEUPDATEUNLOCK);
  // Refused at issue when the open's access does not allow it.
  if ((reads && f->access == PLAT_ACCESS_WRITE) || (writes && f->access == PLAT_ACCESS_READ)) return FEINVALOP;
  int32_t n = 0;
  int16_t e;
  switch (op->kind) {
    case PLAT_OP_READ:
    case PLAT_OP_READUPDATE:
    case PLAT_OP_WRITE:
    case PLAT_OP_WRITEUPDATE:
    case PLAT_OP_OTHER:
      e = run_record_op(d, op, &n);
      if (e == FS_WOULD_WAIT) {
        if (start_waiting(f, op)) return FEOK;
        e = FELOCKED;
      }
      if (op->kind == PLAT_OP_OTHER && e == FEINVALOP && FS_DISK_FILETYPE(d) != 3) return e;
      break;
    case PLAT_OP_CONTROL:
      e = FS_DISK_CONTROL(d, static_cast<int16_t>(op->param[0]), op->param[1]);
      if (e == FEINVALOP) return e;
      break;
    case PLAT_OP_SETMODE: {
      int16_t last = 0;
      e = FS_DISK_SETMODE(d, static_cast<int16_t>(op->param[0]), static_cast<int16_t>(op->param[1]),
                          static_cast<int16_t>(op->param[2]), &last);
      if (e == FEINVALOP) return e;  // a function disk files do not have
      op->last_params[0] = last;
      op->last_params[1] = 0;
      break;
    }
    default: return FEINVALOP;
  }
  PLAT_IO_COMPLETE(f, op, n, e);
  return FEOK;
}

void disk_close(PLAT_FILE* f) {
  auto* o = static_cast<DISK_OPEN*>(f->priv);
  FS_DISK_CLOSE(o->d);
  delete o;
  f->priv = nullptr;
}

const PLAT_FILE_OPS k_ops = {"disk", disk_start, disk_cancel, disk_close};

DISK_OPEN* open_of(int16_t filenum, PLAT_FILE** pf = nullptr) {
  PLAT_FILE* f = PLAT_IO_FILE(filenum);
  if (pf) *pf = f;
  return f && f->ops == &k_ops ? static_cast<DISK_OPEN*>(f->priv) : nullptr;
}

FS_DISK* ks_of(int16_t filenum, PLAT_FILE** pf = nullptr) {
  DISK_OPEN* o = open_of(filenum, pf);
  return o && FS_DISK_FILETYPE(o->d) == 3 ? o->d : nullptr;
}

}  // namespace

// The file table's last opener: every name no other kind took is a disk
// file name (or refused as one).
int16_t plat_open_disk(const PLAT_OPEN_ARGS& a, PLAT_FILE** out) {
  // The name procedures' own refusals first (11 for a node that is not in
  // the network, 14 for a volume the node has not got).
  std::string path;
  if (int16_t e = PLAT_NAME_TO_PATH(a.name, path)) return e;
  FS_DISK* d = nullptr;
  int16_t e = FS_DISK_OPEN(a.name.data(), static_cast<int16_t>(a.name.size()), &d, a.access, a.exclusion,
                           a.sync_depth);
  if (e != FEOK) return e;
  const int16_t items[] = {42};
  char res[2];
  int16_t rlen = 0;
  int16_t code = FS_DISK_GETINFOLIST(d, items, 1, res, sizeof res, &rlen) == FEOK ? be_get_i16(res, 0) : int16_t{0};
  auto* o = new DISK_OPEN;
  o->d = d;
  auto* f = new PLAT_FILE;
  f->ops = &k_ops;
  f->priv = o;
  f->name = FS_DISK_NAME(d);
  f->type_info[0] = PLAT_DEV_DISK;
  f->type_info[3] = FS_DISK_FILETYPE(d);
  f->type_info[4] = code;
  *out = f;
  return FEOK;
}

namespace {

// Issues one of the record-lock operations as the file table issues the
// others: waited on a waited open, else started for AWAITIOX.
int16_t issue_lock_op(int16_t filenum, int32_t code, char* buffer, int32_t write_count, int32_t read_count,
                      int32_t* count_out, int32_t tag) {
  if (count_out) *count_out = 0;
  PLAT_FILE* f = nullptr;
  DISK_OPEN* o = open_of(filenum, &f);
  if (f == nullptr) return PLAT_CCL;
  int16_t err = FEOK;
  if (o == nullptr)
    err = FEINVALOP;
  else if (write_count < 0 || read_count < 0 || write_count > 57344 || read_count > 57344)
    err = FEBADCOUNT;
  else if (buffer == nullptr && (write_count > 0 || read_count > 0))
    err = FEBOUNDSERR;
  bool waited = f->nowait_depth == 0;
  if (err == FEOK && !waited && static_cast<int>(f->ops_list.size()) >= f->nowait_depth) err = FETOOMANY;
  if (err != FEOK) {
    f->last_error = err;
    return PLAT_CCL;
  }
  auto* op = new PLAT_IO_OP;
  op->kind = PLAT_OP_OTHER;
  op->buffer = buffer;
  op->write_count = write_count;
  op->read_count = read_count;
  op->tag = tag;
  op->param[0] = code;
  if (!waited) f->ops_list.push_back(op);
  err = disk_start(f, op);
  if (err != FEOK) {
    if (!waited) f->ops_list.erase(std::find(f->ops_list.begin(), f->ops_list.end(), op));
    delete op;
    f->last_error = err;
    return PLAT_CCL;
  }
  if (!waited) {
    f->last_error = FEOK;
    return PLAT_CCE;
  }
  while (!op->done) PLAT_IO_ROUND(INT64_MAX);
  if (count_out) *count_out = op->count;
  f->last_error = op->error;
  int16_t cc = op->cc;
  delete op;
  return cc;
}

}  // namespace

int16_t READLOCKX(int16_t filenum, char* buffer, int32_t read_count, int32_t* count_read, int32_t tag) {
  return issue_lock_op(filenum, OP_READLOCK, buffer, 0, read_count, count_read, tag);
}

int16_t READUPDATELOCKX(int16_t filenum, char* buffer, int32_t read_count, int32_t* count_read, int32_t tag) {
  return issue_lock_op(filenum, OP_READUPDATELOCK, buffer, 0, read_count, count_read, tag);
}

int16_t WRITEUPDATEUNLOCKX(int16_t filenum, const char* buffer, int32_t write_count, int32_t* count_written,
                           int32_t tag) {
  return issue_lock_op(filenum, OP_WRITEUPDATEUNLOCK, const_cast<char*>(buffer), write_count, 0, count_written,
                       tag);
}

int16_t UNLOCKREC(int16_t filenum) {
  PLAT_FILE* f = nullptr;
  DISK_OPEN* o = open_of(filenum, &f);
  if (f == nullptr) return PLAT_CCL;
  f->last_error = o ? FS_DISK_UNLOCKREC(o->d) : int16_t{FEINVALOP};
  return f->last_error == FEOK ? PLAT_CCE : PLAT_CCL;
}

int16_t UNLOCKFILE(int16_t filenum) {
  PLAT_FILE* f = nullptr;
  DISK_OPEN* o = open_of(filenum, &f);
  if (f == nullptr) return PLAT_CCL;
  f->last_error = o ? FS_DISK_UNLOCKFILE(o->d) : int16_t{FEINVALOP};
  return f->last_error == FEOK ? PLAT_CCE : PLAT_CCL;
}

int16_t KEYPOSITIONX_KEY(int16_t filenum, const char* key, int16_t key_specifier, int16_t mode_word) {
  PLAT_FILE* f = nullptr;
  FS_DISK* d = ks_of(filenum, &f);
  if (f == nullptr) return PLAT_CCL;
  if (d == nullptr) {
    f->last_error = FEINVALOP;
    return PLAT_CCL;
  }
  return KEYPOSITIONX(filenum, key, key_specifier, FS_DISK_KEY_LENGTH(d), mode_word);
}

int16_t FILE_SETKEY_(int16_t filenum, const char* key, int16_t key_length, int32_t key_specifier, int16_t mode,
                     int16_t options, int16_t compare_length) {
  PLAT_FILE* f = nullptr;
  FS_DISK* d = ks_of(filenum, &f);
  if (f == nullptr) return FENOTOPEN;
  int16_t e = d ? FS_DISK_SETKEY(d, key, key_length, key_specifier, mode, static_cast<uint16_t>(options), compare_length)
                : int16_t{FEINVALOP};
  f->last_error = e;
  return e;
}

int16_t KEYPOSITIONX(int16_t filenum, const char* key, int16_t key_specifier, int16_t length_word,
                     int16_t mode_word) {
  PLAT_FILE* f = nullptr;
  FS_DISK* d = ks_of(filenum, &f);
  if (f == nullptr) return PLAT_CCL;
  int16_t e = d ? FS_DISK_KEYPOSITION(d, key, key_specifier, length_word, mode_word) : int16_t{FEINVALOP};
  f->last_error = e;
  return e == FEOK ? PLAT_CCE : PLAT_CCL;
}

void FILE_READ_RUN_BEGIN_() { KS_READ_RUN_BEGIN(); }
void FILE_READ_RUN_END_() { KS_READ_RUN_END(); }

int16_t FILE_GETINFOLIST_KS(int16_t filenum, const int16_t* items, int16_t count, char* result,
                            int16_t max_length, int16_t* result_length, int16_t* error_item) {
  PLAT_FILE* f = nullptr;
  DISK_OPEN* o = open_of(filenum, &f);
  if (f == nullptr) return FENOTOPEN;
  if (o == nullptr) return FEINVALOP;
  return FS_DISK_GETINFOLIST(o->d, items, count, result, max_length, result_length, error_item);
}

int16_t FILE_WRITE_RUN_BEGIN_(int16_t filenum) {
  PLAT_FILE* f = nullptr;
  FS_DISK* d = ks_of(filenum, &f);
  if (f == nullptr) return FENOTOPEN;
  int16_t e = d != nullptr ? FS_DISK_WRITE_RUN_BEGIN(d) : int16_t{FEINVALOP};
  f->last_error = e;
  return e;
}

int16_t FILE_WRITE_RUN_END_(int16_t filenum, int16_t commit) {
  PLAT_FILE* f = nullptr;
  FS_DISK* d = ks_of(filenum, &f);
  if (f == nullptr) return FENOTOPEN;
  int16_t e = d != nullptr ? FS_DISK_WRITE_RUN_END(d, commit != 0) : int16_t{FEINVALOP};
  f->last_error = e;
  return e;
}

int16_t FILE_RECORD_LOG_(int16_t filenum, int32_t fold_bytes) {
  PLAT_FILE* f = nullptr;
  FS_DISK* d = ks_of(filenum, &f);
  if (f == nullptr) return FENOTOPEN;
  int16_t e = d != nullptr ? FS_DISK_RECORD_LOG(d, fold_bytes) : int16_t{FEINVALOP};
  f->last_error = e;
  return e;
}

int16_t FILE_RENAME_(int16_t filenum, const char* new_name, int16_t length) {
  PLAT_FILE* f = nullptr;
  DISK_OPEN* o = open_of(filenum, &f);
  if (f == nullptr) return FENOTOPEN;
  int16_t e = o ? FS_DISK_RENAME(o->d, new_name, length) : int16_t{FEINVALOP};
  if (e == FEOK) f->name = FS_DISK_NAME(o->d);
  f->last_error = e;
  return e;
}

int16_t EDITREADINIT(int16_t filenum, int16_t buffer_length) {
  PLAT_FILE* f = nullptr;
  DISK_OPEN* o = open_of(filenum, &f);
  if (f == nullptr) return -FENOTOPEN;
  if (o == nullptr || FS_DISK_FILETYPE(o->d) != 0 || f->access == PLAT_ACCESS_WRITE) return -FEINVALOP;
  if (buffer_length < 64) return -FEBOUNDSERR;
  o->edit = true;
  o->edit_pos = 0;
  o->edit_buf.clear();
  o->edit_line = 0;
  return 0;
}

int16_t EDITREAD(int16_t filenum, char* buffer, int16_t length, int32_t* sequence_number) {
  PLAT_FILE* f = nullptr;
  DISK_OPEN* o = open_of(filenum, &f);
  if (f == nullptr) return -FENOTOPEN;
  if (o == nullptr || !o->edit) return -FEINVALOP;
  if (length < 0) return -FEBADCOUNT;
  if (buffer == nullptr && length > 0) return -FEBOUNDSERR;
  std::string line;
  for (;;) {
    size_t nl = o->edit_buf.find('\n');
    if (nl != std::string::npos) {
      line = o->edit_buf.substr(0, nl);
      o->edit_buf.erase(0, nl + 1);
      break;
    }
    char chunk[4096];
    int32_t n = 0;
    if (int16_t e = FS_DISK_PREAD(o->d, chunk, sizeof chunk, o->edit_pos, &n)) return static_cast<int16_t>(-e);
    if (n == 0) {
      if (o->edit_buf.empty()) return -1;  // end of file
      line.swap(o->edit_buf);             // a last line without a line end
      break;
    }
    o->edit_pos += n;
    o->edit_buf.append(chunk, static_cast<size_t>(n));
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  size_t n = std::min(line.size(), static_cast<size_t>(length));
  if (n > 0) std::memcpy(buffer, line.data(), n);
  ++o->edit_line;
  if (sequence_number) *sequence_number = o->edit_line * 1000;
  return static_cast<int16_t>(n);
}
