// Unstructured disk files and EDIT files.
//
// A disk file "$VOL.SUBVOL.FILE" is the file <node>/vol/VOL/SUBVOL/FILE. Its
// operations run at issue and complete at once. READX reads from the next
// position and moves on; READUPDATEX and WRITEUPDATEX work at the position of
// the last READX or WRITEX; WRITEX writes at the next position. Exclusion
// modes take flock(2) locks on the open: shared and protected a shared lock,
// exclusive an exclusive one; a conflict is error 12.
//
// An EDIT file is a plain text file of lines; EDITREADINIT and EDITREAD read
// it line by line, independently of READX.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <map>

#include "platform/base/errors.h"
#include "platform/io/define.h"
#include "platform/io/fileio.h"
#include "platform/io/filetable.h"
#include "platform/names/names.h"
#include "platform/node/node.h"

namespace {

struct DISK {
  int fd = -1;
  int64_t next = 0;     // where the next READX / WRITEX works
  int64_t current = 0;  // the position of the last READX / WRITEX
  std::map<int16_t, int16_t> modes;  // SETMODE values by function
  bool edit = false;
  int64_t edit_pos = 0;
  std::string edit_buf;
  int32_t edit_line = 0;
};

int16_t errno_error(int e) {
  switch (e) {
    case ENOENT:
    case ENOTDIR: return FENOTFOUND;
    case EACCES:
    case EPERM:
    case EROFS: return FESECVIOL;
    case ENOSPC:
    case EDQUOT: return FENOSPACE;
    case EFBIG: return FEFILEFULL;
    case ENAMETOOLONG: return FEBADNAME;
    case EWOULDBLOCK: return FEINUSE;
    default: return FEINVALOP;
  }
}

// "[\NODE.]$VOL.SUBVOL.FILE", or a name of one or two parts completed from
// the default volume and subvolume (=_DEFAULTS VOLUME), to the path of the
// file in the node folder. Nothing but checked identifiers reaches the path.
int16_t disk_path(const std::string& name_in, std::string& path, std::string& full_name) {
  int16_t err = PLAT_NAME_TO_PATH(name_in, path);
  if (err != FEOK) return err;
  char full[64];
  int16_t full_len = 0;
  err = FILENAME_RESOLVE_(name_in.data(), static_cast<int16_t>(name_in.size()), full, sizeof full, &full_len);
  if (err != FEOK) return err;
  full_name.assign(full, static_cast<size_t>(full_len));
  return FEOK;
}

DISK* disk_of(PLAT_FILE* f);

int16_t write_all(int fd, const char* buf, int32_t n, int64_t pos, int32_t* done) {
  *done = 0;
  while (*done < n) {
    ssize_t w = pwrite(fd, buf + *done, static_cast<size_t>(n - *done), pos + *done);
    if (w < 0) {
      if (errno == EINTR) continue;
      return errno_error(errno);
    }
    *done += static_cast<int32_t>(w);
  }
  return FEOK;
}

int16_t disk_start(PLAT_FILE* f, PLAT_IO_OP* op) {
  DISK* d = disk_of(f);
  bool can_read = f->access != PLAT_ACCESS_WRITE, can_write = f->access != PLAT_ACCESS_READ;
  switch (op->kind) {
    case PLAT_OP_READ:
    case PLAT_OP_READUPDATE: {
      if (!can_read) return FEINVALOP;
      int64_t pos = op->kind == PLAT_OP_READ ? d->next : d->current;
      ssize_t n;
      do n = pread(d->fd, op->buffer, static_cast<size_t>(op->read_count), pos);
      while (n < 0 && errno == EINTR);
      if (n < 0) {
        PLAT_IO_COMPLETE(f, op, 0, errno_error(errno));
      } else if (n == 0 && op->read_count > 0) {
        PLAT_IO_COMPLETE(f, op, 0, FEEOF);
      } else {
        if (op->kind == PLAT_OP_READ) {
          d->current = d->next;
          d->next += n;
        }
        PLAT_IO_COMPLETE(f, op, static_cast<int32_t>(n), FEOK);
      }
      return FEOK;
    }
    case PLAT_OP_WRITE:
    case PLAT_OP_WRITEUPDATE: {
      if (!can_write) return FEINVALOP;
      int64_t pos = op->kind == PLAT_OP_WRITE ? d->next : d->current;
      int32_t done = 0;
      int16_t err = write_all(d->fd, op->buffer, op->write_count, pos, &done);
      if (op->kind == PLAT_OP_WRITE) {
        d->current = d->next;
        d->next += done;
      }
      PLAT_IO_COMPLETE(f, op, done, err);
      return FEOK;
    }
    case PLAT_OP_CONTROL: {
      if (!can_write) return FEINVALOP;
      if (op->param[0] == 2) {  // end of file at the next position
        PLAT_IO_COMPLETE(f, op, 0, ftruncate(d->fd, d->next) == 0 ? int16_t{FEOK} : errno_error(errno));
      } else if (op->param[0] == 20) {  // purge the data
        d->next = d->current = 0;
        PLAT_IO_COMPLETE(f, op, 0, ftruncate(d->fd, 0) == 0 ? int16_t{FEOK} : errno_error(errno));
      } else {
        return FEINVALOP;
      }
      return FEOK;
    }
    case PLAT_OP_SETMODE: {
      // Function 1: the file's security word, kept with the open.
      if (op->param[0] != 1) return FEINVALOP;
      auto fn = static_cast<int16_t>(op->param[0]);
      op->last_params[0] = d->modes.count(fn) ? d->modes[fn] : 0;
      op->last_params[1] = 0;
      d->modes[fn] = static_cast<int16_t>(op->param[1]);
      PLAT_IO_COMPLETE(f, op, 0, FEOK);
      return FEOK;
    }
    default: return FEINVALOP;
  }
}

void disk_close(PLAT_FILE* f) {
  DISK* d = disk_of(f);
  if (d->fd >= 0) close(d->fd);  // also releases the flock
  delete d;
  f->priv = nullptr;
}

const PLAT_FILE_OPS DISK_OPS = {"disk", disk_start, nullptr, disk_close};

DISK* disk_of(PLAT_FILE* f) {
  return (f != nullptr && f->ops == &DISK_OPS) ? static_cast<DISK*>(f->priv) : nullptr;
}

}  // namespace

int16_t plat_open_disk(const PLAT_OPEN_ARGS& a, PLAT_FILE** out) {
  std::string path, full;
  int16_t err = disk_path(a.name, path, full);
  if (err != FEOK) return err;
  int flags = O_CLOEXEC | (a.access == PLAT_ACCESS_READ ? O_RDONLY : a.access == PLAT_ACCESS_WRITE ? O_WRONLY : O_RDWR);
  int fd = open(path.c_str(), flags);
  if (fd < 0) return errno_error(errno);
  struct stat st{};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return FENOTFOUND;  // a subvolume, not a file
  }
  int lock = (a.exclusion == PLAT_EXCL_EXCLUSIVE ? LOCK_EX : LOCK_SH) | LOCK_NB;
  if (flock(fd, lock) != 0) {
    int e = errno;
    close(fd);
    return e == EWOULDBLOCK ? int16_t{FEINUSE} : errno_error(e);
  }
  auto* d = new DISK;
  d->fd = fd;
  auto* f = new PLAT_FILE;
  f->ops = &DISK_OPS;
  f->priv = d;
  f->type_info[0] = PLAT_DEV_DISK;
  f->name = full;
  *out = f;
  return FEOK;
}

int16_t EDITREADINIT(int16_t filenum, int16_t buffer_length) {
  PLAT_FILE* f = PLAT_IO_FILE(filenum);
  if (f == nullptr) return -FENOTOPEN;
  DISK* d = disk_of(f);
  if (d == nullptr || f->access == PLAT_ACCESS_WRITE) return -FEINVALOP;
  if (buffer_length < 64) return -FEBOUNDSERR;
  d->edit = true;
  d->edit_pos = 0;
  d->edit_buf.clear();
  d->edit_line = 0;
  return 0;
}

int16_t EDITREAD(int16_t filenum, char* buffer, int16_t length, int32_t* sequence_number) {
  PLAT_FILE* f = PLAT_IO_FILE(filenum);
  if (f == nullptr) return -FENOTOPEN;
  DISK* d = disk_of(f);
  if (d == nullptr || !d->edit) return -FEINVALOP;
  if (length < 0) return -FEBADCOUNT;
  if (buffer == nullptr && length > 0) return -FEBOUNDSERR;
  std::string line;
  for (;;) {
    size_t nl = d->edit_buf.find('\n');
    if (nl != std::string::npos) {
      line = d->edit_buf.substr(0, nl);
      d->edit_buf.erase(0, nl + 1);
      break;
    }
    char chunk[4096];
    ssize_t n = pread(d->fd, chunk, sizeof chunk, d->edit_pos);
    if (n < 0) {
      if (errno == EINTR) continue;
      return static_cast<int16_t>(-errno_error(errno));
    }
    if (n == 0) {
      if (d->edit_buf.empty()) return -1;  // end of file
      line.swap(d->edit_buf);             // a last line without a line end
      break;
    }
    d->edit_pos += n;
    d->edit_buf.append(chunk, static_cast<size_t>(n));
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  size_t n = std::min(line.size(), static_cast<size_t>(length));
  if (n > 0) std::memcpy(buffer, line.data(), n);
  ++d->edit_line;
  if (sequence_number) *sequence_number = d->edit_line * 1000;
  return static_cast<int16_t>(n);
}
