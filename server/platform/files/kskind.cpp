/*
 * Connects key-sequenced disk files to the process's file table. A static object registers an
 * opener at start-up; for a key-sequenced name it opens an FS_DISK and wraps it in a PLAT_FILE
 * whose priv holds that handle. Reads, writes, CONTROL and SETMODE then arrive through the
 * operation table, while positioning and information calls look the handle up by file number and
 * go straight to FS_DISK.
 */
#include "platform/files/kskind.h"

#include "platform/base/errors.h"
#include "platform/files/disk.h"
#include "platform/files/fileinfo.h"
#include "platform/files/keyseq.h"
#include "platform/io/fileio.h"
#include "platform/io/filetable.h"
#include "platform/names/names.h"

namespace {

// The work is done before this returns, and its error e travels in the completion; FEOK here only
// says that the operation was started and completed. An unknown kind returns FEINVALOP with no
// completion posted.
int16_t ks_start(PLAT_FILE* f, PLAT_IO_OP* op) {
  auto* d = static_cast<FS_DISK*>(f->priv);
  int32_t n = 0;
  int16_t e;
  switch (op->kind) {
    case PLAT_OP_READ: e = FS_DISK_READ(d, op->buffer, op->read_count, &n); break;
    case PLAT_OP_READUPDATE: e = FS_DISK_READUPDATE(d, op->buffer, op->read_count, &n); break;
    case PLAT_OP_WRITE: e = FS_DISK_WRITE(d, op->buffer, op->write_count, &n); break;
    case PLAT_OP_WRITEUPDATE: e = FS_DISK_WRITEUPDATE(d, op->buffer, op->write_count, &n); break;
    case PLAT_OP_CONTROL: e = FS_DISK_CONTROL(d, static_cast<int16_t>(op->param[0]), op->param[1]); break;
    case PLAT_OP_SETMODE: {
      int16_t last = 0;
      e = FS_DISK_SETMODE(d, static_cast<int16_t>(op->param[0]), static_cast<int16_t>(op->param[1]),
                          static_cast<int16_t>(op->param[2]), &last);
      op->last_params[0] = last;
      break;
    }
    default: return FEINVALOP;
  }
  PLAT_IO_COMPLETE(f, op, n, e);
  return FEOK;
}

void ks_close(PLAT_FILE* f) {
  FS_DISK_CLOSE(static_cast<FS_DISK*>(f->priv));
  f->priv = nullptr;
}

const PLAT_FILE_OPS k_ops = {"key-sequenced", ks_start, nullptr, ks_close};

// A name that gives no path or is not key-sequenced yields -1, distinct from the error of a failed
// FS_DISK_OPEN.
int16_t ks_open(const PLAT_OPEN_ARGS& a, PLAT_FILE** out) {
  std::string path;
  if (PLAT_NAME_TO_PATH(a.name, path) != FEOK || !KS_IS_KEYSEQ_FILE(path)) return -1;
  FS_DISK* d = nullptr;
  int16_t e = FS_DISK_OPEN(a.name.data(), static_cast<int16_t>(a.name.size()), &d, a.access, a.exclusion);
  if (e != FEOK) return e;
  const int16_t items[] = {42};
  char res[2];
  int16_t rlen = 0;
  // The two bytes are high byte first: 0x01 0x90 gives 400. Without the unsigned casts a signed
  // 0x90 would extend its sign over the high byte. A failed query leaves 0 and the open still
  // succeeds.
  int16_t code = FS_DISK_GETINFOLIST(d, items, 1, res, sizeof res, &rlen) == FEOK
                     ? static_cast<int16_t>((static_cast<unsigned char>(res[0]) << 8) | static_cast<unsigned char>(res[1]))
                     : int16_t{0};
  auto* f = new PLAT_FILE;
  f->ops = &k_ops;
  f->priv = d;
  f->type_info[0] = PLAT_DEV_DISK;
  f->type_info[3] = 3;
  f->type_info[4] = code;
  *out = f;
  return FEOK;
}

// Key-sequenced names are tried before the table's own disk files.
struct REGISTER {
  REGISTER() { PLAT_IO_ADD_OPENER(ks_open); }
} g_register;

// The address of k_ops marks the kind, so priv is cast only for files opened here. Through pf a
// caller can tell a number that is not open from another kind of file.
FS_DISK* ks_of(int16_t filenum, PLAT_FILE** pf = nullptr) {
  PLAT_FILE* f = PLAT_IO_FILE(filenum);
  if (pf) *pf = f;
  return f && f->ops == &k_ops ? static_cast<FS_DISK*>(f->priv) : nullptr;
}

}  // namespace

int16_t FILE_SETKEY_(int16_t filenum, const char* key, int16_t key_length, int32_t key_specifier, int16_t mode,
                     int16_t options, int16_t compare_length) {
  PLAT_FILE* f = nullptr;
  FS_DISK* d = ks_of(filenum, &f);
  if (f == nullptr) return FENOTOPEN;
  int16_t e = d ? FS_DISK_SETKEY(d, key, key_length, key_specifier, mode, static_cast<uint16_t>(options), compare_length)
                : int16_t{FEINVALOP};
  // Stored on success too, which clears an earlier error.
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

int16_t FILE_GETINFOLIST_KS(int16_t filenum, const int16_t* items, int16_t count, char* result,
                            int16_t max_length, int16_t* result_length, int16_t* error_item) {
  PLAT_FILE* f = nullptr;
  FS_DISK* d = ks_of(filenum, &f);
  if (f == nullptr) return FENOTOPEN;
  if (d == nullptr) return FEINVALOP;
  return FS_DISK_GETINFOLIST(d, items, count, result, max_length, result_length, error_item);
}
