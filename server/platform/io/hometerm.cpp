// The home terminal as a file.
//
// KAVO_HOMETERM names its path: a regular file (made when missing; each
// WRITEX appends a line, READX reads the file's lines from its start), or a
// terminal or FIFO (lines written to it and read from it as typed). Without
// the variable the process's standard error is written and its standard input
// read. Reads of a terminal or FIFO complete when a whole line has arrived,
// from epoll readiness, so other files are served meanwhile.
#include <fcntl.h>
#include <sys/epoll.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <deque>

#include "platform/base/errors.h"
#include "platform/io/fileio.h"
#include "platform/io/filetable.h"

// The readiness callback of a terminal or FIFO.
void plat_term_ready(void* ctx, int fd, uint32_t events);

namespace {

struct TERM {
  int out_fd = -1;
  int in_fd = -1;
  bool regular_in = false;
  int64_t read_pos = 0;  // regular file: where the next line starts
  std::string pending;   // bytes read and not yet returned
  bool in_eof = false;
  bool watching = false;
  std::deque<PLAT_IO_OP*> reads;
};

int16_t term_error(int e) {
  switch (e) {
    case EPIPE:
    case EIO:
    case ENXIO: return FEPATHDOWN;
    case ENOSPC: return FENOSPACE;
    case EACCES:
    case EPERM: return FESECVIOL;
    case ENOENT: return FENOTFOUND;
    default: return FEINVALOP;
  }
}

TERM* term_of(PLAT_FILE* f) { return static_cast<TERM*>(f->priv); }

// Takes one line from pending; false when no whole line is there (at end of
// input the rest counts as a line).
bool take_line(TERM* t, std::string& line) {
  size_t nl = t->pending.find('\n');
  if (nl == std::string::npos) {
    if (!t->in_eof || t->pending.empty()) return false;
    line.swap(t->pending);
    return true;
  }
  line = t->pending.substr(0, nl);
  t->pending.erase(0, nl + 1);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return true;
}

void complete_line(PLAT_FILE* f, PLAT_IO_OP* op, const std::string& line) {
  auto n = static_cast<int32_t>(std::min<size_t>(line.size(), static_cast<size_t>(op->read_count)));
  if (n > 0) std::memcpy(op->buffer, line.data(), static_cast<size_t>(n));
  PLAT_IO_COMPLETE(f, op, n, FEOK);
}

// Serves the waiting reads from what has arrived.
void serve(PLAT_FILE* f) {
  TERM* t = term_of(f);
  std::string line;
  while (!t->reads.empty()) {
    if (take_line(t, line)) {
      PLAT_IO_OP* op = t->reads.front();
      t->reads.pop_front();
      complete_line(f, op, line);
    } else if (t->in_eof) {
      PLAT_IO_OP* op = t->reads.front();
      t->reads.pop_front();
      PLAT_IO_COMPLETE(f, op, 0, FEEOF);
    } else {
      break;
    }
  }
  bool want = !t->reads.empty();
  if (want && !t->watching) {
    t->watching = PLAT_IO_WATCH(t->in_fd, EPOLLIN, plat_term_ready, f) == 0;
    if (!t->watching) {  // not pollable: fail the reads rather than hang
      while (!t->reads.empty()) {
        PLAT_IO_COMPLETE(f, t->reads.front(), 0, FEINVALOP);
        t->reads.pop_front();
      }
    }
  } else if (!want && t->watching) {
    PLAT_IO_UNWATCH(t->in_fd);
    t->watching = false;
  }
}

// A regular file: read up to the next line end (or the file's end) at once.
void fill_regular(TERM* t) {
  char chunk[4096];
  while (t->pending.find('\n') == std::string::npos) {
    ssize_t n = pread(t->in_fd, chunk, sizeof chunk, t->read_pos);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      t->in_eof = true;
      return;
    }
    t->read_pos += n;
    t->pending.append(chunk, static_cast<size_t>(n));
  }
}

int16_t write_line(TERM* t, const char* buf, int32_t n, bool line_end, int32_t* done) {
  *done = 0;
  std::string data(buf, static_cast<size_t>(n));
  if (line_end) data += '\n';
  size_t off = 0;
  while (off < data.size()) {
    ssize_t w = write(t->out_fd, data.data() + off, data.size() - off);
    if (w < 0) {
      if (errno == EINTR) continue;
      return term_error(errno);
    }
    off += static_cast<size_t>(w);
  }
  *done = n;
  return FEOK;
}

int16_t term_start(PLAT_FILE* f, PLAT_IO_OP* op) {
  TERM* t = term_of(f);
  switch (op->kind) {
    case PLAT_OP_WRITE: {
      int32_t done = 0;
      int16_t err = write_line(t, op->buffer, op->write_count, true, &done);
      PLAT_IO_COMPLETE(f, op, done, err);
      return FEOK;
    }
    case PLAT_OP_WRITEREAD:
    case PLAT_OP_READ: {
      if (op->kind == PLAT_OP_WRITEREAD) {
        int32_t done = 0;
        int16_t err = write_line(t, op->buffer, op->write_count, false, &done);
        if (err != FEOK) {
          PLAT_IO_COMPLETE(f, op, 0, err);
          return FEOK;
        }
      }
      if (t->regular_in) {
        t->in_eof = false;  // the file may have grown
        fill_regular(t);
      }
      t->reads.push_back(op);
      serve(f);
      return FEOK;
    }
    default: return FEINVALOP;
  }
}

void term_cancel(PLAT_FILE* f, PLAT_IO_OP* op) {
  TERM* t = term_of(f);
  t->reads.erase(std::remove(t->reads.begin(), t->reads.end(), op), t->reads.end());
  serve(f);
}

void term_close(PLAT_FILE* f) {
  TERM* t = term_of(f);
  if (t->watching) PLAT_IO_UNWATCH(t->in_fd);
  if (t->in_fd >= 0) close(t->in_fd);
  if (t->out_fd >= 0) close(t->out_fd);
  delete t;
  f->priv = nullptr;
}

const PLAT_FILE_OPS TERM_OPS = {"hometerm", term_start, term_cancel, term_close};

}  // namespace

void plat_term_ready(void* ctx, int, uint32_t events) {
  auto* f = static_cast<PLAT_FILE*>(ctx);
  TERM* t = term_of(f);
  char chunk[4096];
  ssize_t n = read(t->in_fd, chunk, sizeof chunk);
  if (n > 0) {
    t->pending.append(chunk, static_cast<size_t>(n));
  } else if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN) || (events & (EPOLLHUP | EPOLLERR))) {
    t->in_eof = true;
  }
  serve(f);
}

const char* PLAT_HOMETERM_NAME() { return "$HOME"; }

int16_t plat_open_hometerm(const PLAT_OPEN_ARGS&, PLAT_FILE** out) {
  auto* t = new TERM;
  const char* path = std::getenv("KAVO_HOMETERM");
  if (path != nullptr && *path != '\0') {
    struct stat st{};
    bool exists = stat(path, &st) == 0;
    if (!exists || S_ISREG(st.st_mode)) {
      t->out_fd = open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
      if (t->out_fd >= 0) t->in_fd = open(path, O_RDONLY | O_CLOEXEC);
    } else {
      // A terminal or FIFO: one read-write open (a FIFO opened so never blocks).
      t->out_fd = open(path, O_RDWR | O_NOCTTY | O_CLOEXEC);
      if (t->out_fd >= 0) t->in_fd = fcntl(t->out_fd, F_DUPFD_CLOEXEC, 0);
    }
  } else {
    t->out_fd = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
    t->in_fd = fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0);
  }
  if (t->out_fd < 0) {
    int16_t err = term_error(errno);
    delete t;
    return err;
  }
  struct stat in_st{};
  t->regular_in = t->in_fd >= 0 && fstat(t->in_fd, &in_st) == 0 && S_ISREG(in_st.st_mode);
  if (t->in_fd < 0) t->in_eof = true;
  auto* f = new PLAT_FILE;
  f->ops = &TERM_OPS;
  f->priv = t;
  f->type_info[0] = PLAT_DEV_TERMINAL;
  *out = f;
  return FEOK;
}
