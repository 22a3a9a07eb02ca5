// The folder of a spooler supervisor in the node folder: the lock held for
// one whole answer, its state file and its jobs (their fields, their text and
// the records of the status buffers), and the name fields of those buffers.
// Used by the answers of the spooler's processes (spool_state.cpp) only.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/spool/spool_state.h"

namespace spool_store {

std::string upper(std::string s);
std::string spool_root();
// The folder of a supervisor (its name checked before it is ever a path).
std::string sup_dir(const std::string& sup);

// ---- Names in the status buffers
void put_text(char* p, size_t width, const std::string& s, char pad = ' ');
// A name of the buffer: up to its first zero byte, trailing blanks off.
std::string get_text(const char* p, size_t width);
void put_internal24(char* p, const std::string& name);
void put_internal32(char* p, const std::string& name);
std::string get_internal32(const char* p);
void put_ts48(char* p, int64_t julian_gmt);

// ---- The supervisor's state
struct STATE {
  int16_t spooler = 1;
  int32_t next_job = 1;
  std::map<std::string, int16_t> objects;  // "COLLECTOR $S" -> state
};

// The lock of a supervisor's state: held for one whole answer.
class LOCK {
 public:
  explicit LOCK(const std::string& sup);
  ~LOCK();
  LOCK(const LOCK&) = delete;
  LOCK& operator=(const LOCK&) = delete;
  bool ok() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

bool write_file_atomic(const std::string& path, const std::string& text);
STATE load_state(const SPOOL_CONF& conf, const std::string& sup);
bool save_state(const std::string& sup, const STATE& st);

// ---- Jobs
bool load_job(const std::string& sup, int32_t number, SPOOL_JOB& j);
bool save_job(const std::string& sup, const SPOOL_JOB& j);
std::vector<int32_t> job_numbers(const std::string& sup);
std::string job_base(const std::string& sup, int32_t job);
// Pages and data lines of a job's text, counted as the reader counts them.
void count_job(const std::string& sup, SPOOL_JOB& j);
int32_t job_units(const std::string& sup, int32_t number);
// The standard record (16-bit counts) of a "plus" record: the inverse of
// the widening the readers make.
void plus_to_standard(const char* p, char* s);
void job_record_plus(const std::string& sup, const SPOOL_JOB& j, char* b);

}  // namespace spool_store
