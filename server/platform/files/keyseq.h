// Key-sequenced files on SQLite (internal to the files area; callers use
// disk.h and fileinfo.h).
//
// One database per file, in WAL mode with a busy timeout, so several
// processes can have it open: readers never block the writer and every
// operation is one short transaction of its own. Tables:
//   ks_meta(id = 1, key_offset, key_length, record_length, max_bytes, used_bytes)
//   ks_rec(k BLOB PRIMARY KEY, r BLOB)      WITHOUT ROWID, k the record's key bytes
// used_bytes is the sum of the record lengths; a write that would take it
// past max_bytes (the maximum size the extents give, 0 = no limit) is
// refused with error 45, so deleting records always makes room again. A
// file made with a quota of at most 2^31 - 1 bytes keeps used_bytes and
// records in the database header instead (user version and application id;
// ks_meta's two columns are -1 then), on page 1, which a commit that adds a
// page writes anyway; other files, and files made before, in ks_meta.
// Every read positions again from the last key read, so a reader sees
// records other processes add and no read transaction stays open; a
// sequential reader is served from records read ahead while the file's data
// version says nobody has committed since (asked at every read, or once per
// read run: KS_READ_RUN_BEGIN).
// One open may write through a record log beside the file instead
// (KS_USE_LOG); every open reads the log's records as the file's.
// All statements take bound parameters.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct KS_FILE;

struct KS_META {
  int16_t key_offset = 0;
  int16_t key_length = 0;
  int32_t record_length = 0;
  int64_t max_bytes = 0;
  int64_t used_bytes = 0;
  int64_t records = 0;
  // The database's size as of its last commit: what the file's size on disk
  // is once the write-ahead log is folded into it (at the last close or a
  // checkpoint), and until then the size of the main file plus the pages
  // only the log holds yet.
  int64_t file_bytes = 0;
};

// The first bytes of every key-sequenced file.
bool KS_IS_KEYSEQ_FILE(const std::string& path);

// Creates the file (10 when it exists). Key length 1 to 255, key offset +
// key length at most the record length (21 otherwise).
int16_t KS_CREATE(const std::string& path, int16_t key_offset, int16_t key_length, int32_t record_length,
                  int64_t max_bytes, unsigned mode);
int16_t KS_OPEN(const std::string& path, bool read_only, KS_FILE** out);
void KS_CLOSE(KS_FILE* f);

// Makes this open the writer of the file's record log (`<file>.klog`,
// made when missing): its inserts are appended there, a write run's at the
// run's end in one append, instead of being committed into the database.
// The log is as safe as a commit of the database (in the operating system's
// cache when the insert or the run's end returns; a torn last entry is
// ignored), and is folded into the database once it holds fold_bytes
// (0: 1 MB), when this open closes, and when a writer opens it after a
// crash. Every open of the file reads the log's records as the file's, and
// sees them at once; the writes of other opens see them too (a duplicate
// key, the quota) and fold the log first where they change a record it
// holds. Read-only opens: 48.
int16_t KS_USE_LOG(KS_FILE* f, int64_t fold_bytes);
// The file was renamed (with its record log) while this open has it.
void KS_RENAMED(KS_FILE* f, const std::string& path);

// The counts include the records in the record log.
int16_t KS_GET_META(KS_FILE* f, KS_META& m);
int16_t KS_SET_MAX_BYTES(KS_FILE* f, int64_t max_bytes);

int16_t KS_SETKEY(KS_FILE* f, const char* key, int16_t key_length, int16_t mode, uint16_t options,
                  int16_t compare_length);
int16_t KS_READ(KS_FILE* f, char* buffer, int32_t count, int32_t* count_read);
// A read run of this thread (see FILE_READ_RUN_BEGIN_ in kskind.h).
void KS_READ_RUN_BEGIN();
void KS_READ_RUN_END();
int16_t KS_READUPDATE(KS_FILE* f, char* buffer, int32_t count, int32_t* count_read);
// The key of the current record (false when there is none).
bool KS_CURRENT_KEY(KS_FILE* f, std::string& key);
// The position of a reader (to put it back after a read that is undone).
struct KS_POSITION {
  bool have_last = false, have_current = false;
  std::string last;  // also the current record's key while there is one
};
void KS_SAVE_POSITION(KS_FILE* f, KS_POSITION& p);
void KS_RESTORE_POSITION(KS_FILE* f, const KS_POSITION& p);
int16_t KS_KEY_LENGTH(KS_FILE* f);
// A write run: the writes through f until KS_WRITE_RUN_END are one
// transaction (each write still succeeds or fails alone). END commits
// (commit true) or undoes them; its error, when the commit fails or SQLite
// undid the run on a failed write (the volume full), says the writes of the
// run are not in the file.
int16_t KS_WRITE_RUN_BEGIN(KS_FILE* f);
int16_t KS_WRITE_RUN_END(KS_FILE* f, bool commit);
int16_t KS_INSERT(KS_FILE* f, const char* record, int32_t length);
int16_t KS_UPDATE_CURRENT(KS_FILE* f, const char* record, int32_t length);
int16_t KS_DELETE_CURRENT(KS_FILE* f);
int16_t KS_PURGE_DATA(KS_FILE* f);

// Checks a file: SQLite's own integrity check, every record's key is the
// key bytes of the record at the key offset, no record is longer than the
// record length, and the byte and record counts match the records. Returns
// 0 or the first problem in *problem (59 with a text).
int16_t KS_CHECK(KS_FILE* f, std::string* problem);
